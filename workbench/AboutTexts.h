#pragma once
// Texts of the about box: the settings-key values it shows and its failures.

namespace ulmar::texts {

inline constexpr char AboutCollectFailed[] = "TAbout: Error collecting About info.";
inline constexpr char AboutLinkFailed[] = "TAbout: Error accessing Internet.";

// The contact values of the settings key, in the order the box reads them (its lines from the
// top: URL, company, five address lines).
inline constexpr const char* AboutContactValues[7] = {"URL",      "CompanyName", "Address1", "Address2",
                                                      "Address3", "Address4",    "Address5"};

}  // namespace ulmar::texts
