// The unparsed answer of the data endpoint: status code and body text, whatever the status.
#pragma once

#include <QString>

struct ApiResponse {
    int statusCode = 0;
    QString body;
};
