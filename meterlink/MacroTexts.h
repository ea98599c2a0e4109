#pragma once
// Texts of the macro control: run and halt, single step, lock, erase and re-initialise.

namespace ulmar::texts {

// Commands of the meter's command register.
inline constexpr char EraseMacroCommand[] = "SW1999 ERASE MACRO*";
inline constexpr char EraseOemCommand[] = "SW1999 ERASE OEM*";
inline constexpr char InitCommand[] = "SW1999 INIT*";

inline constexpr char EraseAborted[] = "Erase aborted.";
inline constexpr char PortInUse[] = "Another application has the Com Port open.\r\n\r\nPlease close the Com Port.";
inline constexpr char LockRemovedAtDownload[] = "Macro Lock will be removed next time a macro is downloaded to meter.";
inline constexpr char LockQuestion[] = "Lock can only be removed by ERASING macro.\r\nAre you sure you want to Lock Macro?";
inline constexpr char MacrosLocked[] = "The macro's on this meter are LOCKED.";
inline constexpr char MacroLockedErase[] = "Macro is Locked.\r\nExisting macro must be erased.";

}  // namespace ulmar::texts
