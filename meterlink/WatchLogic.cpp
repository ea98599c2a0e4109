#include "meterlink/WatchLogic.h"

#include "meterlink/LinkTexts.h"
#include "meterlink/WatchTexts.h"
#include "parsers/ParseBase.h"

namespace ulmar {

WatchReading ReadingFor(const std::string& format, const std::string& reply)
{
    TKelParse scanner;
    if (!scanner.IsNumber(reply)) return {texts::WatchDecimal, reply};
    if (format == texts::WatchBinary) return {format, scanner.ToBinary(reply)};
    if (format == texts::WatchOctal) return {format, scanner.ToOctal(reply)};
    return {format, reply};
}

WatchSwitch SwitchWatch(const std::string& active, bool portOpen)
{
    if (!portOpen) return {texts::WatchOff, false};
    if (active == texts::WatchOn) return {texts::WatchOff, false};
    return {texts::WatchOn, true};
}

const char* WatchHint(const std::string& active)
{
    if (active.empty()) return texts::WatchHintFree;
    if (active == texts::WatchOn) return texts::WatchHintOn;
    return texts::WatchHintOff;
}

int SpreadStep(int before, int after, int columns)
{
    // C++ division truncates toward zero: a grid 7 pixels narrower takes 1 from each column.
    return (after - before) / columns;
}

}  // namespace ulmar
