/*
 * Exercises the layer tree without drawing it: geometry, the order of sublayers, moves between
 * parents, change notices and the values new layers start with. Layers are held by shared pointers
 * while superlayer() gives a plain one, so lists are compared by address. A change in a layer
 * travels up to the handler set on the root above it, and the tests count those calls.
 */
#include <gmock/gmock.h>

#include <functional>

#include "platform/ui/EmitterLayer.h"
#include "platform/ui/Layer.h"
#include "tests/support/ui/Printers.h"

namespace {

using platform::Layer;
using platform::LayerRef;
using platform::Point;
using platform::Rect;

// Borrowed pointers for comparing with get(); they hold no reference, so the layers must be kept
// alive by their list or by the test.
std::vector<Layer*> raw(const std::vector<LayerRef>& list) {
  std::vector<Layer*> out;
  for (auto& l : list) out.push_back(l.get());
  return out;
}

TEST(Layer, FrameFollowsPositionAnchorAndTransform) {
  LayerRef l = Layer::make();
  l->setFrame(Rect::make(10, 20, 40, 30));
  // The frame is split into a size at origin zero and a position: 10 + 40 / 2 = 30 and 20 + 30 / 2
  // = 35.
  EXPECT_EQ(l->bounds(), Rect::make(0, 0, 40, 30));
  EXPECT_EQ(l->position(), (Point{30, 35}));  // the centre, for the default anchor
  EXPECT_EQ(l->frame(), Rect::make(10, 20, 40, 30));
  // Moving the anchor leaves the position at (30, 35). The layer's corner now lies there instead
  // of its centre, so the frame shifts although nobody set it.
  l->setAnchorPoint({0, 0});
  EXPECT_EQ(l->frame(), Rect::make(30, 35, 40, 30));
  // A transform turns about the anchor point.
  l->setTransform(platform::AffineTransform::scale(2, 2));
  EXPECT_EQ(l->frame(), Rect::make(30, 35, 80, 60));
}

TEST(Layer, TreeKeepsOrderAndMovesLayersBetweenParents) {
  LayerRef root = Layer::make(), a = Layer::make(), b = Layer::make(), c = Layer::make();
  root->addSublayer(a);
  root->addSublayer(b);
  root->insertSublayer(c, 0);
  EXPECT_THAT(raw(root->sublayers()), testing::ElementsAre(c.get(), a.get(), b.get()));
  // c is already in the list, so inserting it again moves it: c, a, b becomes a, b, c, with no
  // second entry.
  root->insertSublayerAbove(c, b.get());
  EXPECT_THAT(raw(root->sublayers()), testing::ElementsAre(a.get(), b.get(), c.get()));
  root->insertSublayerBelow(c, a.get());
  EXPECT_THAT(raw(root->sublayers()), testing::ElementsAre(c.get(), a.get(), b.get()));

  LayerRef other = Layer::make();
  other->addSublayer(a);  // a moves, it is not copied
  EXPECT_EQ(a->superlayer(), other.get());
  EXPECT_THAT(raw(root->sublayers()), testing::ElementsAre(c.get(), b.get()));

  LayerRef d = Layer::make();
  root->replaceSublayer(b.get(), d);
  EXPECT_THAT(raw(root->sublayers()), testing::ElementsAre(c.get(), d.get()));
  EXPECT_EQ(b->superlayer(), nullptr);

  // A layer held only by its superlayer survives leaving it while someone holds it.
  std::weak_ptr<Layer> weak = d;
  // Gives up the test's own reference, so the root's list holds the last one. Leaving the root
  // then frees the layer, and the weak pointer shows it.
  d.reset();
  root->sublayers()[1]->removeFromSuperlayer();
  EXPECT_TRUE(weak.expired());
}

TEST(Layer, DrawingOrderSortsByZPositionKeepingListOrderForTies) {
  LayerRef root = Layer::make(), a = Layer::make(), b = Layer::make(), c = Layer::make();
  for (auto& l : {a, b, c}) root->addSublayer(l);
  // b and c stay at the default height and keep their list order; a rises above them and comes
  // last, which puts it on top. The list of sublayers itself isn't what is compared here.
  a->setZPosition(1);
  EXPECT_THAT(raw(root->sublayersInDrawingOrder()), testing::ElementsAre(b.get(), c.get(), a.get()));
}

TEST(Layer, RemoveAllLayersDetachesEveryLayerAndEmptiesTheList) {
  LayerRef root = Layer::make();
  std::vector<LayerRef> drawn{Layer::make(), platform::ShapeLayer::make(), platform::TextLayer::make()};
  for (auto& l : drawn) root->addSublayer(l);
  // A second set of references keeps the layers alive, so their superlayer can still be asked for
  // once drawn is empty.
  std::vector<LayerRef> keep = drawn;
  platform::removeAllLayers(drawn);
  EXPECT_TRUE(drawn.empty());
  // The memory is given back too, which clear() alone would not do.
  EXPECT_EQ(drawn.capacity(), 0u);
  EXPECT_TRUE(root->sublayers().empty());
  for (auto& l : keep) EXPECT_EQ(l->superlayer(), nullptr);
  platform::removeAllLayers(drawn);  // an empty list stays empty
  EXPECT_TRUE(drawn.empty());
}

TEST(Layer, ChangesBelowTheRootReachItsHandler) {
  LayerRef root = Layer::make(), child = Layer::make();
  int changes = 0;
  root->setChangeHandler([&] { ++changes; });
  root->addSublayer(child);
  child->setOpacity(0.5);
  std::static_pointer_cast<platform::Layer>(child)->setCornerRadius(3);
  // One call each for adding the child, its opacity and its corner radius.
  EXPECT_EQ(changes, 3);
  child->removeFromSuperlayer();
  EXPECT_EQ(changes, 4);
  // The value does differ from the 0.5 set before, so a count that stays at 4 shows that the link
  // to the root is cut, not that an equal value was skipped.
  child->setOpacity(1);  // no longer below the root
  EXPECT_EQ(changes, 4);
}

// A row set from the same numbers every second must not be drawn again:
// setting a property to the value it has is no change, any other value is.
TEST(Layer, SettingTheSameValueIsNoChange) {
  auto text = platform::TextLayer::make();
  int changes = 0;
  text->setChangeHandler([&] { ++changes; });
  const platform::Color black = platform::Color::rgba(0, 0, 0, 1);
  struct Step {
    const char* what;
    std::function<void()> set;
    int changes;  // after the step
  };
  // The steps share one layer and one running count, so their order matters: a step put in or
  // taken out shifts each number after it. A repeated fixed colour adds nothing, while a repeated
  // named colour goes from 5 to 6.
  const Step steps[] = {
      {"text", [&] { text->setString("12 KB/s"); }, 1},
      {"same text", [&] { text->setString("12 KB/s"); }, 1},
      {"other text", [&] { text->setString("13 KB/s"); }, 2},
      {"colour", [&] { text->setForegroundColor(black); }, 3},
      {"same colour", [&] { text->setForegroundColor(black); }, 3},
      {"no colour", [&] { text->setForegroundColor(std::nullopt); }, 4},
      {"named colour", [&] { text->setForegroundColor(platform::Color::system("labelColor")); }, 5},
      {"same named colour: may resolve anew", [&] { text->setForegroundColor(platform::Color::system("labelColor")); },
       6},
      {"font", [&] { text->setFont(platform::Font::boldSystem(9)); }, 7},
      {"same font", [&] { text->setFont(platform::Font::boldSystem(9)); }, 7},
      {"frame", [&] { text->setFrame(Rect::make(0, 0, 60, 11)); }, 8},
      {"same frame", [&] { text->setFrame(Rect::make(0, 0, 60, 11)); }, 8},
      {"another origin", [&] { text->setFrame(Rect::make(0, 11, 60, 11)); }, 9},
      {"explicit redraw", [&] { text->setNeedsDisplay(); }, 10},
  };
  for (const Step& step : steps) {
    step.set();
    EXPECT_EQ(changes, step.changes) << step.what;
  }
}

TEST(Layer, ConvertsPointsThroughFlippedAncestors) {
  LayerRef root = Layer::make(), child = Layer::make();
  root->setBounds(Rect::make(0, 0, 100, 100));
  root->addSublayer(child);
  child->setAnchorPoint({0, 0});
  child->setBounds(Rect::make(0, 0, 10, 10));
  child->setPosition({20, 30});
  EXPECT_EQ(child->convertToAncestor({1, 2}, root.get()), (Point{21, 32}));
  root->setGeometryFlipped(true);  // sublayers' y now runs downward
  // The child's point is at 30 + 2 = 32 from one edge; measured from the other edge of the
  // 100-high root it is 100 - 32 = 68. x is untouched.
  EXPECT_EQ(child->convertToAncestor({1, 2}, root.get()), (Point{21, 68}));
}

TEST(Layer, KindsStartWithTheirDefaults) {
  // A new shape fills in opaque black and has no stroke, so a shape meant as a bare outline needs
  // both colours set.
  auto shape = platform::ShapeLayer::make();
  EXPECT_EQ(shape->fillColor(), platform::Color::rgba(0, 0, 0, 1));
  EXPECT_FALSE(shape->strokeColor());
  EXPECT_EQ(shape->lineWidth(), 1);
  EXPECT_EQ(shape->strokeEnd(), 1);
  auto gradient = platform::GradientLayer::make();
  EXPECT_EQ(gradient->startPoint(), (Point{0.5, 0}));
  EXPECT_EQ(gradient->endPoint(), (Point{0.5, 1}));
  auto text = platform::TextLayer::make();
  EXPECT_EQ(text->fontSize(), 36);
  EXPECT_EQ(text->foregroundColor(), platform::Color::rgba(1, 1, 1, 1));
  text->setFont(platform::Font::boldSystem(10));
  // A size set after the font replaces the font's own 10 but keeps its bold face.
  text->setFontSize(12);
  EXPECT_EQ(text->effectiveFont(), platform::Font::boldSystem(12));
  auto emitter = platform::EmitterLayer::make();
  platform::EmitterCell cell;
  cell.birthRate = 20;
  emitter->setEmitterCells({cell});
  EXPECT_EQ(emitter->emitterCells().at(0).birthRate, 20);
}

}  // namespace
