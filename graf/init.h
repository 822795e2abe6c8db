// graf initialisation.
#pragma once

namespace graf {

void InitGraf();

}  // namespace graf
