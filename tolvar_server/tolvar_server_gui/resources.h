#pragma once

#include "vudov_gui/svg_icon.h"

#include <QIcon>

// The application icon, rendered once at every size the window system asks
// for.
class Resources {
public:
    static constexpr const char *AppSvgIconPath = ":/tolvar_server_gui/tolvar_server_gui_icon.svg";

    static Resources &global();
    // For tests: a holder built from another resource.
    explicit Resources(const QString &svgIconPath = QString::fromLatin1(AppSvgIconPath));

    const SvgIcon &appSvgIcon() const { return m_appSvgIcon; }
    const QIcon &appIcon() const { return m_appIcon; }

private:
    SvgIcon m_appSvgIcon;
    QIcon m_appIcon;
};
