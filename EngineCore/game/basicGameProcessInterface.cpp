#include "EngineCore/game/basicGameProcessInterface.h"

#include <atomic>

namespace {
// Views make objects on their own threads: increment and read as one step.
std::atomic<int32_t> processIdCounter{0};
} // namespace

basicGameProcessInterface::basicGameProcessInterface() : id(++processIdCounter) {}
