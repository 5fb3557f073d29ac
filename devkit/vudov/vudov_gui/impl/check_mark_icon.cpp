/*
 * Loads the check mark from the compiled-in resources on first use and returns that same icon on
 * later calls.
 */
#include "vudov_gui/impl/check_mark_icon.h"

#include "vudov_gui/svg_icon.h"

// Kept at global scope because Q_INIT_RESOURCE does not work inside a namespace.
static void registerMStyleResources()
{
    Q_INIT_RESOURCE(mstyle_resources);
}

const SvgIcon &mstyle_impl::checkMarkIcon()
{
    static const SvgIcon icon = [] {
        registerMStyleResources();
        SvgIcon loaded;
        loaded.load(QStringLiteral(":/mstyle_impl/check-mark.svg"));
        return loaded;
    }();
    return icon;
}
