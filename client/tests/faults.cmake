# The client under faults: misbehaving servers, an unwritable settings folder, no keyring.
obrix_add_qt_test(test_fault_matrix test_fault_matrix.cpp KEYRING)

# No Secret Service at all: the session bus address leads nowhere, also when ctest itself runs
# inside a keyring session.
obrix_add_qt_test(test_without_keyring test_without_keyring.cpp)
set_tests_properties(client.test_without_keyring PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;QT_MESSAGE_PATTERN=%{message};DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/obrix-no-session-bus")

# Answers nested far beyond any real one, which once exhausted the stack.
obrix_add_qt_test(test_deep_json test_deep_json.cpp)
