#pragma once
// RandomDissolveTransition: the placement rectangle divided into columns x rows cells that fade
// in one by one, each after a random delay. The delays come from the process-wide generator
// seeded with the effect's seed, so one seed always gives one pattern.
#include <cstdint>
#include <vector>

#include "gpu/transitions/transition.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

class RandomDissolveTransition : public Transition {
public:
    // A negative count counts as 0 (nothing is drawn); counts above dissolveMaxCellCount as that.
    RandomDissolveTransition(int32_t columns, int32_t rows, int32_t seed);

    // Also draws the delay table (the base's work first).
    void setGeometry(const Rect& rect, float duration, float featherWidth) override;
    void render(GridMesh& mesh) override;

    int32_t columns() const { return columns_; }
    int32_t rows() const { return rows_; }
    int32_t seed() const { return seed_; }
    // Time units before the cell starts to fade in, below spread x dissolveDelayScale.
    int32_t delay(int32_t column, int32_t row) const;
    const std::vector<int32_t>& delays() const { return delays_; }
    // The time of the run at the current fraction, from -dissolveTimeOffset up.
    int32_t currentTime() const;

    // Delays spread over 0 .. spread x dissolveDelayScale; read by setGeometry.
    float spread = dissolveDefaultSpread;

private:
    int32_t columns_;
    int32_t rows_;
    // [column][row].
    std::vector<int32_t> delays_;
    int32_t seed_;
};

} // namespace zt
