#include "platform_activity/pet_activity.hpp"
