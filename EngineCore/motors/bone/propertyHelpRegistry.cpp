/*
 * Keeps two process-wide tables, help pages and plain descriptions, each keyed by class name and
 * then property name. One mutex guards both tables. Registration builds an HTML page and stores it
 * along with the description, and lookups return the stored text by value.
 */
#include "EngineCore/motors/bone/propertyHelpRegistry.h"

#include <map>
#include <mutex>

namespace {

using textTable = std::map<std::string, std::map<std::string, std::string>>;

// Motors are constructed on the bake and render threads as well as the main
// thread, so both tables share one lock.
std::mutex& helpMutex()
{
    // Function-local statics are built on first use, so the lock and the tables exist even for a
    // registration made during static initialisation.
    static std::mutex m;
    return m;
}

textTable& helpPages()
{
    static textTable t;
    return t;
}

textTable& descriptions()
{
    static textTable t;
    return t;
}

std::string lookUp(const textTable& table, const std::string& className, const std::string& propertyName)
{
    // find is used rather than operator[], so a lookup of an unknown class or property adds no
    // empty entry.
    auto cls = table.find(className);
    if (cls == table.end())
        return std::string();
    auto prop = cls->second.find(propertyName);
    return prop == cls->second.end() ? std::string() : prop->second;
}

} // namespace

void registerPropertyHelp(const std::string& className, const std::string& propertyName,
                          const std::string& description, const std::string& validValues)
{
    // For example, class "meshSmoothIKMotor" with property "bendRatio" gives a page beginning
    // "<h3>meshSmoothIKMotor: bendRatio</h3><p>".
    const std::string page = "<h3>" + className + ": " + propertyName + "</h3>" + "<p>" + description +
                             "<br><b>Valid Values:</b> " + validValues + "</p>";
    setPropertyHelpPage(className, propertyName, page);
    setPropertyDescription(className, propertyName, description);
}

void setPropertyHelpPage(const std::string& className, const std::string& propertyName, const std::string& page)
{
    std::lock_guard<std::mutex> lock(helpMutex());
    // operator[] creates the class and property entries as needed; a repeated registration
    // overwrites the old text.
    helpPages()[className][propertyName] = page;
}

void setPropertyDescription(const std::string& className, const std::string& propertyName,
                            const std::string& text)
{
    std::lock_guard<std::mutex> lock(helpMutex());
    descriptions()[className][propertyName] = text;
}

std::string getPropertyHelpPage(const std::string& className, const std::string& propertyName)
{
    std::lock_guard<std::mutex> lock(helpMutex());
    return lookUp(helpPages(), className, propertyName);
}

std::string getPropertyDescription(const std::string& className, const std::string& propertyName)
{
    std::lock_guard<std::mutex> lock(helpMutex());
    return lookUp(descriptions(), className, propertyName);
}
