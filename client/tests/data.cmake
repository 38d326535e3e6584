# The game data: the holder, its prediction client, the record store and the cache.
obrix_add_qt_test(test_svg_data_provider test_svg_data_provider.cpp KEYRING)
obrix_add_qt_test(test_prediction_data test_prediction_data.cpp)
