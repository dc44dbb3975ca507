#pragma once

#include "platform/services/HttpResponse.h"

#include <memory>
#include <string>

// What the HTTP server asks about one request. The server makes a new connection object for
// every request, on the pool thread that answers it, so its fields are never shared between
// threads.
class HttpConnection {
public:
    virtual ~HttpConnection() = default;

    // The answer; none answers 404 Not Found. method is "GET" or "HEAD" (a HEAD answer has the
    // same headers and no body); uri is the request target as received: not decoded, query
    // included.
    virtual std::unique_ptr<HttpResponse> httpResponseForMethod(const std::string &method,
                                                                const std::string &uri) = 0;
    // A response of this connection gave up; the server drops its transfer.
    virtual void responseDidAbort(HttpResponse *response) { (void)response; }
};
