#include "common/StaticClass.h"

#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/PrefStore.h"
#include "engine/platform/ShareSheet.h"
#include "engine/scene/World.h"

namespace {
engine::PrefStore* Prefs(const char* caller) {
    if (engine::World* world = StaticClass::AttachedWorld()) return &world->Prefs();
    engine::Log::Warning(std::string(caller) + ": no preference store attached");
    return nullptr;
}
}  // namespace

void StaticClass::RateApp() {
    engine::Device::OpenURL(StorePageLink());
    // The platform never says whether the page opened; the offer counts as made either way.
    if (auto* prefs = Prefs("RateApp")) prefs->SetInt(RATE, 1);
}

void StaticClass::MoreGame() {
    const std::string link = MoreGameLink();
    if (link.empty())
        RateApp();
    else
        engine::Device::OpenURL(link);
}

std::string StaticClass::MoreGameLink() {
    auto* prefs = Prefs("MoreGameLink");
    return prefs ? prefs->GetString(MORE_GAME, "") : std::string();
}

void StaticClass::SetMoreGameLink(const std::string& link) {
    if (auto* prefs = Prefs("MoreGameLink")) prefs->SetString(MORE_GAME, link);
}

bool StaticClass::IsAndroid() {
#ifdef __ANDROID__
    return true;
#else
    return false;
#endif
}

bool StaticClass::IsIpad() {
    const float aspect = engine::Device::ScreenAspect();
    return aspect >= 4.0f / 3.0f && aspect < 1.775f;
}

void StaticClass::ShareApp() {
    // The share sheet is a phone's; the platform layer does nothing anywhere else.
    if (!IsAndroid()) return;
    engine::platform::ShareText(StorePageLink());
}
