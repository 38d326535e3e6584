# The application shell and the screens, each inside a whole client.
obrix_add_qt_test(test_login_screen test_login_screen.cpp KEYRING)
obrix_add_qt_test(test_app_shell test_app_shell.cpp KEYRING)
obrix_add_qt_test(test_consensus test_consensus.cpp)
obrix_add_qt_test(test_dashboard_model test_dashboard_model.cpp)
obrix_add_qt_test(test_dashboard test_dashboard.cpp KEYRING)
# Every text of the dark dashboard, read from the screen against what it stands on.
obrix_add_qt_test(test_contrast test_contrast.cpp KEYRING)
