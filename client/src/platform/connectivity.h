// Whether the network is up, as the system reports it. A system that cannot tell (no backend,
// unknown reachability) counts as connected, so a headless box still polls.
#pragma once

class Connectivity {
public:
    virtual ~Connectivity() = default;
    virtual bool isConnected() = 0;
};

// On QNetworkInformation's default backend, loaded on first use.
class SystemConnectivity final : public Connectivity {
public:
    bool isConnected() override;
};
