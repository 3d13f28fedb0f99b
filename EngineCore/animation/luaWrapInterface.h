#pragma once

// Marker base of the classes that game scripting may handle. It carries no
// state; the virtual destructor lets a script-side owner delete through it.
class luaWrapInterface {
public:
    virtual ~luaWrapInterface() = default;
};
