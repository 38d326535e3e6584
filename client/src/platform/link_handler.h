// The system's handler for external links: whether a link can be opened, and opening it in an
// external application of the system's choice (never inside the client).
#pragma once

#include <QUrl>

class LinkHandler {
public:
    virtual ~LinkHandler() = default;
    virtual bool canLaunch(const QUrl& url) = 0;
    // Whether the system accepted the request; callers need not look.
    virtual bool launch(const QUrl& url) = 0;
};

// On QDesktopServices. A web link can be opened when the system has a launcher for it
// (on Linux, xdg-open from xdg-utils).
class DesktopLinkHandler final : public LinkHandler {
public:
    bool canLaunch(const QUrl& url) override;
    bool launch(const QUrl& url) override;
};
