#pragma once
// Texts of the meter link: the command queue, the reply time-outs, opening and closing the port,
// and the device-information window.

#include <string>

namespace ulmar::texts {

// Pieces of the register protocol: "SR" + register + "*" reads, "SW" + register + "," + value +
// "*" writes.
inline constexpr char ReadCommand[] = "SR";
inline constexpr char WriteCommand[] = "SW";
inline constexpr char CommandEnd[] = "*";
inline constexpr char ValueSeparator[] = ",";
inline constexpr char ClearValueEnd[] = ",0*";
// Every reply is one line ended by CR LF.
inline constexpr char ReplyEnd[] = "\r\n";

// Status panel 0 while commands are queued: "Remaining...." + percentage + "%".
inline constexpr char Remaining[] = "Remaining....";
inline constexpr char Percent[] = "%";

// The link description: " TCP/IP: " + address + ":" + port, or
// " Com Port: " + port + "[" + baud + ":" + parity name + "]".
inline constexpr char TcpIpLink[] = " TCP/IP: ";
inline constexpr char SerialLink[] = " Com Port: ";
inline constexpr char LinkOpen[] = "[";
inline constexpr char LinkColon[] = ":";
inline constexpr char LinkClose[] = "]";
// A press of an operation that waits for the meter's replies while another one does.
inline constexpr char MeterBusy[] =
    "The meter is still busy with another operation.\r\nPlease try again once it has finished.";
// "Looking for meter - " + baud + ":" + parity name
inline constexpr char LookingForMeter[] = "Looking for meter - ";

inline constexpr char ParityNone[] = "None";
inline constexpr char ParityOdd[] = "Odd";
inline constexpr char ParityEven[] = "Even";

// Meters from this firmware on know the single-step mode.
inline constexpr char SingleStepVersion[] = "4.02";

inline constexpr char SendFailed[] = "Error using COM port,   Quitting application....";
inline constexpr char VersionMismatch[] = "Compiler and meter versions do not match";
// A port register whose reply, with the address offset, names the port register itself:
// "Cannot read meter address.\r\nPort register value " + reply + " points to the Port register itself."
inline constexpr char PortNamesItself1[] = "Cannot read meter address.\r\nPort register value ";
inline constexpr char PortNamesItself2[] = " points to the Port register itself.";
// A serial line that went away: "The connection to the meter on " + port + " was lost.\r\n" + the
// system's reason.
inline constexpr char LineLost1[] = "The connection to the meter on ";
inline constexpr char LineLost2[] = " was lost.\r\n";
// A meter in PRINT mode answers no command and sends lines nobody asked for.
inline constexpr char NotInPrintMode[] = "Please ensure meter is NOT in PRINT mode.";
inline const std::string SerialNoReply = std::string("Cannot contact meter.\r\n") + NotInPrintMode +
                                         "\r\n\r\nDo you want to Retry communications?";
inline constexpr char TcpNoReply[] =
    "Cannot contact meter.\r\nPlease check Ethernet connections.\r\n\r\nDo you want to Quit or Retry communications";
inline constexpr char MeterNotFound[] = "Could not find meter on selected port.";
inline constexpr char NoPortSelected[] = "No Com Port was selected.";
// Between a message and the system's reason for it.
inline constexpr char ReasonSeparator[] = "\r\n\r\n";

// Link descriptions of a closed port.
inline constexpr char PortClosedDescription[] = "Port Closed.";
inline constexpr char SerialPortClosed[] = "Serial Port Closed.";
inline constexpr char TcpIpPortClosed[] = "TCP/IP Port Closed.";
// Status panel 1 once the port is closed.
inline constexpr char PortClosedStatus[] = "Port closed.";

// The connect command's captions ("Open Port" is the workbench's, set at start).
inline constexpr char ConnectingButton[] = "Connecting";
inline constexpr char ClosePortButton[] = "Close Port";

// The run/halt command's captions (the blanks line up the shortcut name).
inline constexpr char StartMacroItem[] = "Start Macro";
inline constexpr char StartMacroButton[] = "Start Macro  F5";
inline constexpr char HaltMacroItem[] = "Halt Macro";
inline constexpr char HaltMacroButton[] = "Halt Macro     F5";
inline constexpr char MacroStateButton[] = "Macro State";

// No TCP/IP peer chosen.
inline constexpr char NoAddress[] = "0.0.0.0";

// A watch row that is switched on.
inline constexpr char WatchOn[] = "On";

// The device-information window.
inline constexpr char DeviceInfoCaption[] = "Device Information";
inline constexpr char DeviceInfoClose[] = "Close";
inline constexpr char DeviceInfoShowOnOpen[] = "Show on Port open";

// Once per connection, when the meter has kept sending lines nobody asked for.
inline const std::string MeterPrinting =
    std::string("The meter keeps sending lines nobody asked for; a macro may be printing.\r\n") + NotInPrintMode;

// The message pane, once for a burst of lines the meter sent while no command was outstanding.
inline constexpr char UnaskedLinesDropped[] = "Lines the meter sent unasked were dropped.";

}  // namespace ulmar::texts
