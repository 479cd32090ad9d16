#pragma once
// Writes a log line whenever the Button on the same node is clicked: lets the gallery and
// scripted window runs see that a click went all the way through.

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

class LogOnClick : public Component {
  public:
    std::string message = "Clicked";
    int Clicks() const { return clicks_; }

    static void Describe(FieldList<LogOnClick>& f) { f.Field("message", &LogOnClick::message); }

  protected:
    void OnCreated() override;

  private:
    int clicks_ = 0;
};

}  // namespace engine
