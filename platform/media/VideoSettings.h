#pragma once

// What an asset writer's video input encodes: H.264 (libx264, 4:2:0) pictures of this size.
struct VideoSettings {
    int width = 640;
    int height = 480;
};
