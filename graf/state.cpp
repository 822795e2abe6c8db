#include "graf/state.h"

namespace graf {

GrafState G;

}  // namespace graf
