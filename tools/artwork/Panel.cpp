/*
 * Paints the whole panel into a Canvas from back to front. Surfaces, screws, button and knobs are
 * shaded sample by sample, while printing and pointers go through a Graphics context. Each shaded
 * part first darkens what is already there with its shadow, then mixes its own colour in by
 * coverage, so the order of the calls decides what hides what. Shape distances are negative inside
 * and positive outside, and all positions are in panel units. The knob steps affect only the
 * pointers, and the lit state affects only the button.
 */
#include "Panel.h"

#include "Layout.h"
#include "Materials.h"
#include "Shapes.h"

namespace quillfern::artwork
{
namespace
{
    const juce::Colour plateInk { 38, 38, 42 };
    const juce::Colour stripInk { 236, 230, 214 };

    float radians (float degrees)
    {
        return degrees * juce::MathConstants<float>::pi / 180.0f;
    }

    // Pointer angle of a step, clockwise from straight up.
    float pointerAngle (int step)
    {
        // Step 0 points to -150 degrees, step 32 straight up (32 x 4.6875 = 150) and step 64 to
        // +150.
        return radians (-150.0f + layout::degreesPerFrame * static_cast<float> (step));
    }

    // Angles here run clockwise from straight up, hence sine for x and a subtracted cosine for y,
    // which grows downward. Radius 10 at 90 degrees lands 10 to the right of the centre.
    juce::Point<float> onDial (juce::Point<float> centre, float radius, float angle)
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    juce::Rectangle<float> fullPanel()
    {
        return { 0.0f, 0.0f, static_cast<float> (layout::panelWidth), static_cast<float> (layout::panelHeight) };
    }
} // namespace

Panel::Panel (const Lettering& letteringToUse) : lettering (letteringToUse)
{
}

// The pointers must follow the body, because shading the knob caps would paint over them.
void Panel::draw (Canvas& canvas, PanelState state) const
{
    drawBody (canvas, state.lit);
    drawPointers (canvas, state.depthStep, state.snapStep);
}

void Panel::drawBody (Canvas& canvas, bool lit) const
{
    // Has to come first: it sets every sample of the panel afresh and would wipe out anything
    // drawn before it.
    drawBox (canvas);
    // Printed before the knobs, so that their shadows also darken the scale around them.
    drawPrinting (canvas);
    // Each screw sits 11 units in from two edges of the plate, for instance x = 38 + 11 and y = 88
    // + 11. The third value is the slot's angle in radians, different for each so that the screws
    // look turned by hand.
    for (const auto& [x, y, slot] : { std::tuple (49.0f, 99.0f, 0.6f), std::tuple (594.0f, 99.0f, 2.1f),
                                      std::tuple (49.0f, 381.0f, 1.3f), std::tuple (594.0f, 381.0f, 0.2f) })
        drawScrew (canvas, { x, y }, slot);
    drawButton (canvas, lit);
    drawKnob (canvas, layout::knobCentre (layout::depthKnob));
    drawKnob (canvas, layout::knobCentre (layout::snapKnob));
}

void Panel::drawBox (Canvas& canvas) const
{
    const auto boxShape = [] (float x, float y) { return shapes::roundedBox (x, y, layout::box, 5.0f); };
    const auto faceShape = [] (float x, float y) { return shapes::roundedBox (x, y, layout::face, 1.5f); };
    const auto leftCheekShape = [] (float x, float y) { return shapes::roundedBox (x, y, layout::leftCheek, 5.0f); };

    canvas.shade (fullPanel(),
                  [&] (float x, float y, Rgb& c)
                  {
                      // Assigned, not mixed, so the result does not depend on the canvas's earlier
                      // contents. The fabric is the ground that the partly covered edge samples of
                      // the box blend into.
                      c = materials::fabric (x, y) * (1.0f - 0.6f * shapes::shadowAt (x, y, boxShape));

                      if (const float cover = shapes::coverage (faceShape (x, y)); cover > 0.0f)
                      {
                          Rgb surface = y < layout::stripBottom ? materials::anodisedStrip (x, y)
                                                                : materials::brushedPlate (x, y);
                          // The seam between strip and plate: a dark groove whose lower lip catches the light.
                          const float fromSeam = y - layout::stripBottom;
                          // The bands are tested from the seam outward: y = 88.125 falls in the
                          // groove (0.35), y = 89 on the bright lip (1.07) and y = 87 in the
                          // shaded end of the strip (0.85).
                          if (std::abs (fromSeam) < 0.75f)
                              surface = surface * 0.35f;
                          else if (fromSeam > 0.0f && fromSeam < 1.75f)
                              surface = surface * 1.07f;
                          else if (fromSeam < 0.0f && fromSeam > -2.5f)
                              surface = surface * 0.85f;
                          surface = surface * (1.0f + 0.3f * shapes::bevelAt (x, y, 1.25f, faceShape));
                          // Only the left cheek shades the face. Shadows fall to the lower right,
                          // so the right cheek's falls away from it.
                          surface = surface * (1.0f - 0.45f * shapes::shadowAt (x, y, leftCheekShape));
                          c = mix (c, surface, cover);
                      }

                      // The cheeks go on after the face and cover its ends. A seed of its own
                      // gives each one a different grain.
                      for (const auto& [cheek, seed] :
                           { std::pair (layout::leftCheek, 501u), std::pair (layout::rightCheek, 517u) })
                      {
                          // The init-capture is needed because C++17 does not let a lambda capture
                          // a structured binding directly.
                          const auto cheekShape = [&cheek = cheek] (float px, float py)
                          { return shapes::roundedBox (px, py, cheek, 5.0f); };
                          const float d = cheekShape (x, y);
                          if (const float cover = shapes::coverage (d); cover > 0.0f)
                          {
                              Rgb wood = materials::walnut (x, y, seed);
                              // Darkens the wood toward its outline: 0.72 at the edge, 0.86 at 3
                              // units in and full brightness from 6 units in.
                              wood = wood * (0.72f + 0.28f * smoothstep (0.0f, 6.0f, -d));
                              wood = wood * (1.0f + 0.6f * shapes::bevelAt (x, y, 3.0f, cheekShape));
                              c = mix (c, wood, cover);
                          }
                      }
                  });
}

void Panel::drawPrinting (Canvas& canvas) const
{
    auto g = canvas.createContext();
    using W = Lettering::Weight;
    const auto depthCentre = layout::knobCentre (layout::depthKnob);
    const auto snapCentre = layout::knobCentre (layout::snapKnob);

    g->setColour (plateInk);
    const auto caption = lettering.font (W::semiBold, 7.5f, 0.28f);
    Lettering::draw (*g, "DEPTH", caption, depthCentre.x, 106.0f, juce::Justification::horizontallyCentred);
    Lettering::draw (*g, "SNAP", caption, snapCentre.x, 106.0f, juce::Justification::horizontallyCentred);
    drawScale (*g, depthCentre);
    drawScale (*g, snapCentre);

    // The maker's mark and the model line along the bottom of the plate.
    const juce::Point<float> mark (67.0f, 372.75f);
    // The disc's centre is halfway up the capitals beside it: baseline 377 less half of 8.5 is
    // 372.75.
    g->fillEllipse (juce::Rectangle<float> (13.0f, 13.0f).withCentre (mark));
    juce::Path spike; // the maker's sign: a sharp attack in a disc
    spike.startNewSubPath (mark.x - 5.0f, mark.y + 1.5f);
    spike.lineTo (mark.x - 2.0f, mark.y + 1.5f);
    spike.lineTo (mark.x - 0.5f, mark.y - 4.5f);
    spike.lineTo (mark.x + 1.2f, mark.y + 3.8f);
    spike.lineTo (mark.x + 2.6f, mark.y + 0.3f);
    spike.lineTo (mark.x + 5.0f, mark.y + 0.3f);
    // Close to the plate's own tone, so the line reads as cut out of the ink. The ink colour has
    // to be set again afterwards for the lettering.
    g->setColour (juce::Colour (222, 219, 211));
    g->strokePath (spike, juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g->setColour (plateInk);
    Lettering::draw (*g, "KORVIN-AUDIO", lettering.font (W::bold, 8.5f, 0.16f), 79.0f, 377.0f,
                     juce::Justification::left);
    Lettering::draw (*g, "TRANSIENT ENHANCER", lettering.font (W::medium, 7.0f, 0.3f), 581.0f, 377.0f,
                     juce::Justification::right);

    // An engraved divider between the two knobs.
    g->setColour (juce::Colours::black.withAlpha (0.3f));
    // The dark and the light bar meet at x = 321.5, the middle of the 643-unit panel. With the
    // light from the left, dark then bright reads as a cut, and swapping them would make a raised
    // ridge.
    g->fillRect (juce::Rectangle<float> (320.6f, 110.0f, 0.9f, 218.0f));
    g->setColour (juce::Colours::white.withAlpha (0.55f));
    g->fillRect (juce::Rectangle<float> (321.5f, 110.0f, 0.9f, 218.0f));

    // On the strip: the product's name, and the button's caption.
    g->setColour (stripInk);
    // The baseline puts the middle of the 22-unit capitals at 48.5, the middle of
    // layout::productName.
    Lettering::draw (*g, "Quillfern", lettering.font (W::semiBold, 22.0f, 0.01f), 434.0f, 59.5f,
                     juce::Justification::left);
    g->setColour (stripInk.withAlpha (0.85f));
    // Centred on the button in the same way: 54.75 less half of 6.5 is 51.5, the middle of
    // layout::enableButton.
    Lettering::draw (*g, "ENABLE", lettering.font (W::medium, 6.5f, 0.3f), 104.0f, 54.75f, juce::Justification::left);
}

void Panel::drawScale (juce::Graphics& g, juce::Point<float> centre) const
{
    juce::Path major, minor, arc;
    for (int k = 0; k <= 10; ++k)
    {
        // The numbers 0 to 10 span the same -150 to +150 degrees as pointerAngle, so one number is
        // 6.4 steps: 5 lies exactly at step 32, while 1 lies between steps 6 and 7. Changing
        // either sweep alone would make the pointer misread the scale.
        const float a = radians (-150.0f + 30.0f * static_cast<float> (k));
        major.startNewSubPath (onDial (centre, layout::scaleInnerRadius, a));
        major.lineTo (onDial (centre, layout::scaleOuterRadius, a));
        // A half mark after 10 would stand at 165 degrees, beyond the end of the arc.
        if (k < 10)
        {
            const float half = a + radians (15.0f);
            minor.startNewSubPath (onDial (centre, layout::scaleInnerRadius, half));
            minor.lineTo (onDial (centre, layout::scaleInnerRadius + 5.0f, half));
        }
    }
    // JUCE also measures arc angles clockwise from the top, so these agree with onDial.
    arc.addCentredArc (centre.x, centre.y, layout::scaleInnerRadius, layout::scaleInnerRadius, 0.0f, radians (-150.0f),
                       radians (150.0f), true);
    g.strokePath (major, juce::PathStrokeType (1.5f));
    g.strokePath (minor, juce::PathStrokeType (1.0f));
    g.strokePath (arc, juce::PathStrokeType (0.9f));

    const auto numerals = lettering.font (Lettering::Weight::medium, 6.5f);
    for (int k = 0; k <= 10; ++k)
    {
        const auto at = onDial (centre, layout::scaleNumeralRadius, radians (-150.0f + 30.0f * static_cast<float> (k)));
        // Half the 6.5-unit capital height is added to the baseline, which centres each numeral
        // vertically on its point of the dial.
        Lettering::draw (g, juce::String (k), numerals, at.x, at.y + 3.25f, juce::Justification::horizontallyCentred);
    }
}

void Panel::drawScrew (Canvas& canvas, juce::Point<float> centre, float slotAngle) const
{
    constexpr float radius = 3.8f;
    // The slot's direction is the same for all samples, so it is worked out once outside the
    // shader.
    const float ca = std::cos (slotAngle), sa = std::sin (slotAngle);
    canvas.shade (juce::Rectangle<float> (14.0f, 14.0f).withCentre (centre),
                  [&] (float x, float y, Rgb& c)
                  {
                      // A low head: its shadow is short.
                      const float shadow =
                          1.0f - smoothstep (-1.2f, 1.2f, shapes::disc (x - 0.8f, y - 1.1f, centre, radius));
                      // This also darkens the ground under the head, which the head then covers.
                      c = c * (1.0f - 0.4f * shadow);
                      const float d = shapes::disc (x, y, centre, radius);
                      if (const float cover = shapes::coverage (d); cover > 0.0f)
                      {
                          // A domed head: its normal leans outward toward the rim.
                          const float nx = (x - centre.x) / radius, ny = (y - centre.y) / radius;
                          // Positive on the side away from the light, the opposite sense to the
                          // value of this name in drawKnob, and so subtracted below. Before the
                          // highlight is added, the rim nearest the light gets 0.62 + 0.4 = 1.02
                          // and the far rim 0.22.
                          const float facing = -(nx * lighting::towardLight.x + ny * lighting::towardLight.y);
                          const float lit =
                              0.62f - 0.4f * facing
                              + 0.35f * std::exp (-((nx + 0.35f) * (nx + 0.35f) + (ny + 0.45f) * (ny + 0.45f)) / 0.08f);
                          Rgb head = rgb (178, 178, 182) * lit;
                          // The slot, a dark cut across the head with a lit far wall.
                          const float across = std::abs (-(x - centre.x) * sa + (y - centre.y) * ca);
                          // Together with across, this is the sample's position on axes turned by
                          // slotAngle, so the slot can be tested as an upright rectangle. It stops
                          // at 85 % of the radius, which leaves the rim whole.
                          const float along = std::abs ((x - centre.x) * ca + (y - centre.y) * sa);
                          if (along < radius * 0.85f)
                          {
                              // Across the slot the dark is full up to 0.45 units from its middle
                              // line and gone by 0.65, which gives soft sides.
                              head = mix (head, rgb (40, 40, 42), 1.0f - smoothstep (0.45f, 0.65f, across));
                          }
                          c = mix (c, head * (1.0f - 0.25f * smoothstep (-1.0f, 0.0f, d)), cover);
                      }
                  });
}

void Panel::drawButton (Canvas& canvas, bool lit) const
{
    const auto bezelShape = [] (float x, float y) { return shapes::roundedBox (x, y, layout::buttonBezel, 5.0f); };
    const auto faceShape = [] (float x, float y) { return shapes::roundedBox (x, y, layout::buttonFace, 3.5f); };
    // Negating the distance turns the face's outline inside out, so the bevel code treats the
    // bezel around the opening as the solid part and lights the walls of the hole.
    const auto holeWall = [&] (float x, float y) { return -faceShape (x, y); };
    const auto faceCentre = layout::buttonFace.getCentre();

    // The 64-unit square reaches 8.5 units beyond the 47-unit button on each side, which leaves
    // room for the bezel's shadow. Whatever falls outside the square is cut off.
    canvas.shade (layout::enableButton.toFloat().withSizeKeepingCentre (64.0f, 64.0f),
                  [&] (float x, float y, Rgb& c)
                  {
                      c = c * (1.0f - 0.5f * shapes::shadowAt (x, y, bezelShape));

                      const float dBezel = bezelShape (x, y);
                      if (const float cover = shapes::coverage (dBezel); cover > 0.0f)
                      {
                          Rgb bezel = rgb (30, 30, 33) * (1.0f + 0.9f * shapes::bevelAt (x, y, 2.2f, bezelShape));
                          // Applied on top of the outer bevel, so the bezel gets a second edge
                          // where it meets the face.
                          bezel = bezel * (1.0f + 0.6f * shapes::bevelAt (x, y, 1.6f, holeWall));
                          c = mix (c, bezel, cover);
                      }

                      const float dFace = faceShape (x, y);
                      if (const float cover = shapes::coverage (dFace); cover > 0.0f)
                      {
                          // The bezel's rim shades the face's upper-left edge.
                          const float rimShadow = smoothstep (-2.0f, 1.5f, faceShape (x - 1.2f, y - 1.6f));
                          // Runs from 0 at the top of the face (y = 36) to 1 at the bottom (y =
                          // 67). Only the unlit look uses it.
                          const float fromTop =
                              clamp01 ((y - layout::buttonFace.getY()) / layout::buttonFace.getHeight());
                          Rgb face;
                          if (lit)
                          {
                              const float r = std::hypot (x - faceCentre.x, y - faceCentre.y);
                              // A bell-shaped glow of width 7.5: 1 in the middle, about 0.61 at
                              // 7.5 units out.
                              const float hot = std::exp (-(r * r) / (2.0f * 7.5f * 7.5f));
                              const float edge = smoothstep (-5.0f, 0.0f, dFace);
                              face = mix (rgb (255, 78, 30), rgb (255, 226, 170), hot);
                              // The deeper red grows over the outer 5 units and is limited to 60
                              // %, so some of the glow still reaches the edge.
                              face = mix (face, rgb (214, 38, 18), 0.6f * edge);
                              face = face * (1.0f - 0.25f * rimShadow);
                              // The diffuser's moulded lens pattern.
                              const float lens = std::cos (x * 2.0944f) + std::cos (y * 2.0944f);
                              // 2.0944 is a third of a full turn in radians, so the pattern
                              // repeats every 3 units. The two cosines add up to between -2 and 2,
                              // which changes the brightness by 5 % at most.
                              face = face * (1.0f + 0.025f * lens);
                          }
                          else
                          {
                              // A narrow band of reflection 16 % of the way down the face, near y
                              // = 41.
                              const float gloss = 0.1f * std::exp (-((fromTop - 0.16f) * (fromTop - 0.16f)) / 0.006f);
                              face = rgb (104, 22, 17) * (1.1f - 0.25f * fromTop + gloss);
                              face = face * (1.0f - 0.55f * rimShadow);
                          }
                          c = mix (c, face, cover);
                      }
                  });
}

void Panel::drawKnob (Canvas& canvas, juce::Point<float> centre) const
{
    const auto skirtShape = [&] (float x, float y) { return shapes::disc (x, y, centre, layout::skirtRadius); };
    // The square extends 12 units past the skirt on each side to take its shadow, and so also
    // overlaps part of the printed scale.
    const auto area = juce::Rectangle<float> (2.0f * layout::skirtRadius, 2.0f * layout::skirtRadius)
                          .withCentre (centre)
                          .expanded (12.0f);

    canvas.shade (area,
                  [&] (float x, float y, Rgb& c)
                  {
                      c = c * (1.0f - 0.5f * shapes::shadowAt (x, y, skirtShape));

                      const float dx = x - centre.x, dy = y - centre.y;
                      const float r = std::hypot (dx, dy);
                      // Measured from the right, as turnedAluminium and lightAngle expect, not
                      // from the top as in onDial.
                      const float a = std::atan2 (dy, dx);
                      // 1 toward the light, -1 directly away from it.
                      const float facing = std::cos (a - lighting::lightAngle);

                      if (const float cover = shapes::coverage (r - layout::skirtRadius); cover > 0.0f)
                      {
                          // A dark, finely ribbed skirt sloping away from the cap.
                          const float ribs = 0.06f * std::sin (a * 90.0f);
                          // The clamp matters: 14 is an even power, so without it the side facing
                          // away would shine just as brightly.
                          const float sheen = 0.3f * std::pow (std::max (0.0f, facing), 14.0f);
                          // A whole number of ribs, 90, goes round the skirt, so the pattern
                          // closes without a visible joint where atan2 jumps from pi to -pi. The
                          // sheen is added, not multiplied, because the skirt's own colour is too
                          // dark to show it.
                          Rgb skirt = rgb (38, 38, 41) * (0.9f + 0.35f * facing + ribs) + Rgb { sheen, sheen, sheen };
                          skirt = skirt * (1.0f + 0.5f * shapes::bevelAt (x, y, 1.8f, skirtShape));
                          const float capShadow =
                              1.0f
                              - smoothstep (-2.0f, 2.0f, shapes::disc (x - 1.2f, y - 1.6f, centre, layout::capRadius));
                          skirt = skirt * (1.0f - 0.45f * capShadow);
                          c = mix (c, skirt, cover);
                      }

                      // The cap comes after the skirt and hides its middle, including the part of
                      // the cap's shadow that lies under the cap.
                      if (const float cover = shapes::coverage (r - layout::capRadius); cover > 0.0f)
                      {
                          Rgb cap = materials::turnedAluminium (r, a);
                          // Rises from 0 at radius 46 to 1 at 47 and stays there to the cap's edge
                          // at 49, so only this outer ring is brightened or darkened by up to 35
                          // %.
                          const float chamfer = smoothstep (layout::capRadius - 3.0f, layout::capRadius - 2.0f, r);
                          cap = cap * (1.0f + chamfer * 0.35f * facing);
                          // The soft highlight is centred 15 units left of and 19 above the knob's
                          // centre, on the side of the light.
                          const float sx = x - (centre.x - 15.0f), sy = y - (centre.y - 19.0f);
                          const float spot = 0.09f * std::exp (-(sx * sx + sy * sy) / (2.0f * 15.0f * 15.0f));
                          c = mix (c, cap + Rgb { spot, spot, spot }, cover);
                      }
                  });
}

// The steps are used as they come: 0 to 64 covers the printed scale, and values outside that turn
// the pointer past its ends.
void Panel::drawPointers (Canvas& canvas, int depthStep, int snapStep) const
{
    auto g = canvas.createContext();
    const std::pair<juce::Rectangle<int>, int> knobs[] = { { layout::depthKnob, depthStep },
                                                           { layout::snapKnob, snapStep } };
    for (const auto& [knob, step] : knobs)
    {
        const auto centre = layout::knobCentre (knob);
        juce::Path line;
        // With its rounded end the 3-unit stroke reaches 43 + 1.5 = 44.5 units from the centre,
        // just short of the chamfer at 46.
        line.startNewSubPath (centre.x, centre.y - layout::pointerInner);
        line.lineTo (centre.x, centre.y - layout::pointerOuter);
        // The line is built pointing straight up and then turned about the knob's centre. A
        // positive angle turns clockwise on screen, as pointerAngle intends.
        line.applyTransform (juce::AffineTransform::rotation (pointerAngle (step), centre.x, centre.y));

        // An engraved groove: its far wall catches the light on the lower right.
        const juce::PathStrokeType stroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g->setColour (juce::Colours::white.withAlpha (0.8f));
        // The shift is applied after the turn, so the bright edge stays at the lower right at
        // every step. The dark stroke must follow, as it covers all but that edge.
        g->strokePath (line, stroke, juce::AffineTransform::translation (0.5f, 0.7f));
        g->setColour (juce::Colour (30, 30, 33));
        g->strokePath (line, stroke);
    }
}
} // namespace quillfern::artwork
