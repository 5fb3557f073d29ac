#pragma once

#include <QString>

// The qualified name of the enclosing function ("ns::Class::method"), without
// return type, parameters or template arguments. GCC's __FUNCTION__ carries no
// qualification, so it is cut out of __PRETTY_FUNCTION__.
#define VUDOV_FUNCTION_NAME (StringUtil::functionNameFromSignature(__PRETTY_FUNCTION__))

// The short class name of the enclosing member function, for toString builders.
#define VUDOV_SHORT_CLASS_NAME (StringUtil::shortClassNameFromFullMethodName(VUDOV_FUNCTION_NAME))

#include "vudov_core/string_util.h"
