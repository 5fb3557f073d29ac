/*
 * Builds the implementation class behind MStyle, so callers need only the public header.
 */
#include "vudov_gui/mstyle.h"

#include "vudov_gui/impl/mstyle_impl.h"

MStyle *MStyle::create(QStyle *baseStyle)
{
    return new mstyle_impl::MStyleImpl(baseStyle);
}

MStyle::MStyle(QStyle *baseStyle)
    : QProxyStyle(baseStyle)
{
}
