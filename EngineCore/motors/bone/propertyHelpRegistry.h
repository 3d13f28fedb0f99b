#pragma once
// Help texts of motor properties: every motor constructor registers, per
// animatable property, a description and its valid values. The key editors
// show the HTML page when a key value is typed; the property inspector shows
// the plain description. Process-wide, keyed by class name (the motor's type
// name), then property name; safe to use from any thread.

#include <string>

// Builds the page "<h3>class: property</h3><p>description<br><b>Valid
// Values:</b> valid values</p>" (texts inserted as given, not escaped) and
// stores it with the description, replacing earlier texts.
void registerPropertyHelp(const std::string& className, const std::string& propertyName,
                          const std::string& description, const std::string& validValues);
void setPropertyHelpPage(const std::string& className, const std::string& propertyName, const std::string& page);
void setPropertyDescription(const std::string& className, const std::string& propertyName,
                            const std::string& text);
// The stored texts, or "" when the class or property is not registered.
std::string getPropertyHelpPage(const std::string& className, const std::string& propertyName);
std::string getPropertyDescription(const std::string& className, const std::string& propertyName);
