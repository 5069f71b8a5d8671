#pragma once
// Transition: an effect that, given a progress time, draws one picture (the layer picture)
// appearing over another or going away from it, as geometry in a GridMesh. It is made
// unconfigured, laid out by setGeometry, moved only by setProgress and drawn by render; its
// progress fraction (0 at the start, 1 at the end) is read fresh on every render.
#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref_counted_object.h"

namespace zt {

class GridMesh;

class Transition : public RefCountedObject {
public:
    // Stores the rectangle the effect lays its geometry out in, the feather width (pixels) and
    // the duration, and starts the run over. A negative or NaN duration counts as 0, which keeps
    // the fraction at 0.
    virtual void setGeometry(const Rect& rect, float duration, float featherWidth);
    // The time held to 0..duration; NaN counts as 0.
    virtual void setProgress(float t);
    // Draws the current state; a mesh is always given.
    virtual void render(GridMesh& mesh) = 0;

    float duration() const { return duration_; }
    // 1 / duration; 0 for a duration of 0.
    double rate() const { return rate_; }
    float progress() const { return progress_; }
    double fraction() const { return progress_ * rate_; }
    float featherWidth() const { return featherWidth_; }
    const Rect& rect() const { return rect_; }

    // Set: the effect shows the old picture leaving over the new one (which the scene view then
    // draws plainly first); clear: the new picture arriving over the old one.
    bool drawsOldPicture = false;
    bool isCrossFade = false;
    // The effect samples the layer outside the picture, so the layer's edge pixels are to be
    // replicated outward first.
    bool extendsLayerEdges = false;
    // Where the effect is drawn. The scene view writes the item rectangle here after making the
    // transition and rebuilds the transition when the item rectangle changes.
    Rect placementRect;

private:
    float duration_ = 0;
    double rate_ = 0;
    float progress_ = 0;
    float featherWidth_ = 0;
    Rect rect_;
};

} // namespace zt
