/*
 * Drives the scan converter directly with edge lists, without paths or a rasterizer. A list gets a
 * span callback, is filled with the edges of a box and passed to run along with the width and
 * height of the target; the spans that come out are recorded in a coverage grid. The converter
 * keeps its cells between runs, and a list has to be cleared before it is used for another shape.
 */
#include "drawing/raster/scan_converter.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/drawing/raster/coverage.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::CoverageGrid;
using test::SpanRecorder;

// A rectangle straight into an edge list.
void addBox(EdgeList& list, float left, float top, float right, float bottom) {
    list.moveTo({left, top});
    list.lineTo({right, top});
    list.lineTo({right, bottom});
    // The left side is not added, yet the runs below cover the whole box: the figure is closed
    // without it.
    list.lineTo({left, bottom});
}

TEST(ScanConverter, CellsGrowByDoublingAndStartClear) {
    Ref<ScanConverter> converter = ScanConverter::create();
    Ref<EdgeList> list = EdgeList::create();
    const struct {
        int32_t width;
        int32_t cells;
    } steps[] = {{5, 5}, {3, 5}, {6, 10}, {21, 40}, {40, 40}};
    for (const auto& step : steps) {
        CoverageGrid grid(step.width, 2);
        SpanRecorder recorder(grid);
        // Grid and recorder are new in each step, so the callback is set again. Clearing the list
        // afterwards drops the old edges but keeps the callback.
        list->setSpanCallback(&SpanRecorder::callback, &recorder);
        list->clear();
        addBox(*list, 0, 0, float(step.width), 2);
        converter->run(list.get(), step.width, 2);
        EXPECT_EQ(converter->cellCount(), step.cells);
        EXPECT_EQ(grid.total(), 256 * 2 * step.width);
    }
}

TEST(ScanConverter, NothingWithoutACallbackOrEdges) {
    Ref<ScanConverter> converter = ScanConverter::create();
    Ref<EdgeList> list = EdgeList::create();
    addBox(*list, 0, 0, 2, 2);
    converter->run(list.get(), 2, 2);
    EXPECT_FALSE(list->isFinished()) << "a list without a callback is not even finished";
    EXPECT_EQ(converter->cellCount(), 0);

    CoverageGrid grid(2, 2);
    SpanRecorder recorder(grid);
    list->setSpanCallback(&SpanRecorder::callback, &recorder);
    list->clear();
    converter->run(list.get(), 2, 2);
    EXPECT_EQ(grid.total(), 0);
}

TEST(ScanConverter, CoverageAddsExactSixteenths) {
    // One sub-scanline: spans from crossing pairs, cut at the right end and never left of 0.
    Ref<ScanConverter> converter = ScanConverter::create();
    Ref<EdgeList> list = EdgeList::create();
    CoverageGrid grid(4, 1);
    SpanRecorder recorder(grid);
    list->setSpanCallback(&SpanRecorder::callback, &recorder);
    // A run to give the converter its cells and limits.
    addBox(*list, 0, 0, 4, 1.0f / 16);
    converter->run(list.get(), 4, 1);
    EXPECT_EQ(grid.row(0), (std::vector<int32_t>{16, 16, 16, 16}));
    grid.cells.assign(4, 0);

    // Positions are in sixteenths of a pixel, so the target ends at 64, and the second argument is
    // the winding of the crossing. The result turns false at the crossing beyond that end. Column
    // 0 gets the 3 of [0, 3), column 1 gets 32 - 21 = 11, and the last two are full at 16.
    converter->startSpans();
    EXPECT_TRUE(converter->addCoverage(-40, 1)); // from the left of the target
    EXPECT_TRUE(converter->addCoverage(3, -1));  // [0, 3)
    EXPECT_TRUE(converter->addCoverage(20, 1));
    EXPECT_TRUE(converter->addCoverage(20, -1)); // empty
    EXPECT_TRUE(converter->addCoverage(21, 1));
    EXPECT_FALSE(converter->addCoverage(500, -1)); // [21, 64)
    converter->flushRow(0);
    EXPECT_EQ(grid.row(0), (std::vector<int32_t>{3, 11, 16, 16}));
}

} // namespace
} // namespace zt
