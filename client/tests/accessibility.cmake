# The client by keyboard and by screen reader: the text alternatives as data, and the screens
# through QAccessible with the keys a user presses.
obrix_add_qt_test(test_text_alternatives test_text_alternatives.cpp)
obrix_add_qt_test(test_accessibility test_accessibility.cpp KEYRING)
