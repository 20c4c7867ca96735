#include "theme/inherited_scope.h"
