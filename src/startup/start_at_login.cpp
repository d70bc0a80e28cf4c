#include "startup/start_at_login.hpp"
