// Windows draws the layout's controls at the sizes they are given: nothing to trim.
#include "gtk_style.h"

void ApplyCompactControlStyle() {}
