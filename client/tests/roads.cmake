# The scoreboards beside the Big Road: runs, derived roads, preview and bead plate as data, and
# the card that draws them.
obrix_add_qt_test(test_roads test_roads.cpp)
obrix_add_qt_test(test_widgets_roads_card test_roads_card.cpp)
