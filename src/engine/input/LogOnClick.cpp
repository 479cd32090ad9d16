/*
 * Hooks the click notice of the button on its node to count and log clicks.
 */
#include "engine/input/LogOnClick.h"

#include "engine/core/Log.h"
#include "engine/input/Button.h"
#include "engine/scene/Node.h"

namespace engine {

void LogOnClick::OnCreated() {
    Button* button = GetNode().GetComponent<Button>();
    if (!button) {
        Log::Warning("LogOnClick on \"" + GetNode().Name() + "\" has no Button beside it");
        return;
    }
    // The handler may outlive this component; the reference then yields null.
    Ref<LogOnClick> self(this);
    button->onClick += [self] {
        if (LogOnClick* me = self.Get()) {
            ++me->clicks_;
            Log::Info(me->message);
        }
    };
}

}  // namespace engine
