#pragma once
// The settings store that stands in for the Windows registry under HKEY_LOCAL_MACHINE.
//
// The store is a text file in the layout of a .reg export (see RegistryFilePath for where it
// lives). Keys form a tree; each key holds named values of three kinds: texts, 32-bit integers,
// and "hex:" / "hex(N):" values, which are kept exactly as written and read as neither.
// Key and value names compare without regard to ASCII case and keep the case they were
// created with; sub-keys and values enumerate in alphabetical order, ignoring case.
//
// Every write goes to disk at once, atomically. The file is read again whenever it changed on
// disk since it was last read, so edits made by another program between two calls are seen.
// Programs of ours take turns at the file by its lock (SettingsLock), whatever name each reaches
// it by: a change holds it from its read to its write, so no other change is lost, and a read
// never sees a write half done. A change is refused, with the reason, while another program keeps
// the lock too long or when the file cannot be locked at all.
// A file that cannot be read or parsed raises ERegistryException (naming the file, and for a
// parse error the line) from the first operation that needs its contents, and is never
// overwritten.

#include "platform/runtime/SysUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ulmar {

// A root of the registry. Only HKEY_LOCAL_MACHINE is served; any other root opens no key.
using HKEY = uint32_t;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

// Raised by TRegistry for a value that is missing or of the wrong type, a write that cannot
// be done, and a registry file that cannot be read or parsed.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// The registry file: $ULMAR_REGISTRY when set, else registry.reg in the folder "ulmar" under
// $XDG_CONFIG_HOME (default ~/.config). The file need not exist.
std::string RegistryFilePath();

namespace registry_detail {
class Store;
struct RegKey;
struct RegValue;
}  // namespace registry_detail

// The registry object of the system's code: one open key at a time, reads and writes of the
// open key's values. Reads of a missing value and writes raise ERegistryException with the
// texts "Failed to get data for '%s'", "Invalid data type for '%s'" and
// "Failed to set data for '%s'" (%s = the value's name).
class TRegistry {
public:
    // Works on the file RegistryFilePath() names at construction. No key is open.
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // The root that absolute keys (and relative keys while no key is open) start from.
    // A key already open stays on the root it was opened from.
    HKEY RootKey = HKEY_LOCAL_MACHINE;

    // Opens `key`, relative to the key open now (to RootKey when none is open, or when `key`
    // begins with a backslash). "" opens that same key again (the root when none is open).
    // A missing key is created, with every missing key above it, when `canCreate` is set;
    // otherwise, or when the creation cannot be written, the result is false and the key
    // open before stays open.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();

    // Whether `key`, taken as OpenKey takes it, exists. Opens nothing.
    bool KeyExists(const std::string& key);
    // Whether the open key holds the value `name` ("" = the default value).
    bool ValueExists(const std::string& name);

    // A text value; "" when the value (or the open key) is missing.
    std::string ReadString(const std::string& name);
    // An integer value; raises for a missing value and for one that is not an integer.
    int32_t ReadInteger(const std::string& name);
    // An integer value that must lie in low..high: one outside is refused as a value of the
    // wrong type would be.
    int32_t ReadIntegerWithin(const std::string& name, int64_t low, int64_t high);
    // An integer value, non-zero = true; fails as ReadInteger does.
    bool ReadBool(const std::string& name);

    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int32_t value);
    // Booleans are stored as the integer 1 or 0.
    void WriteBool(const std::string& name, bool value);

    // The open key's sub-keys / value names in alphabetical order, ignoring case; empty while
    // no key is open. The default value, when set, is listed as "".
    std::vector<std::string> GetKeyNames();
    void GetKeyNames(std::vector<std::string>& list);
    std::vector<std::string> GetValueNames();
    void GetValueNames(std::vector<std::string>& list);

private:
    std::vector<std::string> TargetPath(const std::string& key) const;
    registry_detail::RegKey* FindOpenKey();
    const registry_detail::RegValue* FindValue(const std::string& name);
    void WriteValue(const std::string& name, const registry_detail::RegValue& value);

    std::unique_ptr<registry_detail::Store> store_;
    bool keyOpen_ = false;
    std::vector<std::string> openPath_;  // the root's name, then the key names below it
};

// Closes the registry object's key when the scope ends, whatever happens in it: every reader
// expects to find the shared registry object with no key open.
class TRegistryKeyScope {
public:
    explicit TRegistryKeyScope(TRegistry& registry) : Registry(registry) {}
    ~TRegistryKeyScope() { Registry.CloseKey(); }
    TRegistryKeyScope(const TRegistryKeyScope&) = delete;
    TRegistryKeyScope& operator=(const TRegistryKeyScope&) = delete;

private:
    TRegistry& Registry;
};

}  // namespace ulmar
