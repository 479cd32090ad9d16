/*
 * Reads a configuration value as an integer, a number or a truth value. The remote value counts
 * only when its JSON type fits; otherwise a warning is logged and the default is returned. With no
 * remote value the default comes back silently.
 */
#include "services/RemoteConfigService.h"

#include <cmath>
#include <limits>

#include "engine/core/Log.h"

void ConfigValue::ReportWrongType(const char* wanted) const {
    engine::Log::Warning("Remote value of \"" + key_ + "\" is not " + wanted +
                         "; the default applies");
}

int64_t ConfigValue::LongValue() const {
    if (remote_) {
        // A JSON 5.0 is not an integer and is refused here, while DoubleValue takes both 5 and
        // 5.0.
        if (remote_->is_number_integer()) {
            // 9223372036854775808 is one above the int64_t maximum and would not survive the
            // conversion.
            if (remote_->is_number_unsigned() &&
                remote_->get<uint64_t>() >
                    static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                ReportWrongType("an integer in range");
            } else {
                return remote_->get<int64_t>();
            }
        } else {
            ReportWrongType("an integer");
        }
    }
    return default_.AsInt(0);
}

double ConfigValue::DoubleValue() const {
    if (remote_) {
        if (remote_->is_number() && std::isfinite(remote_->get<double>()))
            return remote_->get<double>();
        ReportWrongType("a number");
    }
    return default_.AsFloat(0);
}

bool ConfigValue::BooleanValue() const {
    if (remote_) {
        if (remote_->is_boolean()) return remote_->get<bool>();
        ReportWrongType("true or false");
    }
    return default_.AsBool(false);
}
