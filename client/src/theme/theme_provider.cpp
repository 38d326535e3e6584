/*
 * Flips the dark-mode flag and tells listeners through changed().
 */
#include "theme/theme_provider.h"

void ThemeProvider::toggleTheme() {
    isDarkMode_ = !isDarkMode_;
    emit changed();
}
