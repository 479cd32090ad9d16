#include "common/AppLinkSettings.h"

#include "common/StaticClass.h"
#include "engine/scene/World.h"

void AppLinkSettings::OnCreated() {
    StaticClass::storePageAddress = storePageAddress;
    StaticClass::appIdentifier = appIdentifier;
    StaticClass::Attach(&GetWorld());
    // The links are asked for during the whole run, like the other controllers of the scene.
    GetWorld().KeepAcrossScenes(GetNode());
}

void AppLinkSettings::OnDestroyed() {
    if (StaticClass::AttachedWorld() == &GetWorld()) StaticClass::Attach(nullptr);
}
