#pragma once
// The start scene's app link settings: the store page prefix and the app identifier that
// StaticClass appends to it. Sets them (and the preference store the links use) when created.

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

class AppLinkSettings : public engine::Component {
  public:
    std::string storePageAddress;
    std::string appIdentifier;

    static void Describe(engine::FieldList<AppLinkSettings>& f) {
        f.Field("storePageAddress", &AppLinkSettings::storePageAddress);
        f.Field("appIdentifier", &AppLinkSettings::appIdentifier);
    }

  protected:
    void OnCreated() override;
    void OnDestroyed() override;
};
