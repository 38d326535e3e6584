# The Big Road board, the analysis charts and their pure data; the card every block sits on.
obrix_add_qt_test(test_widgets_big_road_grid test_big_road_grid.cpp)
obrix_add_qt_test(test_widgets_big_road test_big_road.cpp)
obrix_add_qt_test(test_widgets_chart_data test_chart_data.cpp)
obrix_add_qt_test(test_widgets_analysis_charts test_analysis_charts.cpp)
obrix_add_qt_test(test_widgets_charts_section test_charts_section.cpp KEYRING)
obrix_add_qt_test(test_widgets_card test_card.cpp)
