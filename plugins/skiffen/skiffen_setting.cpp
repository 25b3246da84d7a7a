#include "plugins/skiffen/skiffen_setting.h"

namespace ovix::skiffen {

skiffen_setting& skiffen_setting::instance() {
  static skiffen_setting setting;
  return setting;
}

std::string skiffen_setting::user_name() const {
  const std::lock_guard hold(lock_);
  return user_name_;
}

void skiffen_setting::set_user_name(std::string name) {
  const std::lock_guard hold(lock_);
  user_name_ = std::move(name);
}

}  // namespace ovix::skiffen
