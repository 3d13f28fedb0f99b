/*
 * Exercises the animation data layer: dataAttributeHolder owns named typed attributes and replaces
 * same-named ones, the attribute classes report fixed negative type codes, and
 * doubleValueCueAttribute bounces between two bounds in a set number of steps. dataHolder turns
 * the attributes of its objects into JSON keyed "object.attribute", writes and reads files, and
 * parses text through the static toJson/fromJson pair, which can report why a text is refused. Its
 * stream mode needs openDataStream first, which builds an attribute holder from the file and the
 * objects. updateDataStream and copyFromSources then move values between holder and objects, and
 * closeDataStream writes the holder and drops it.
 */
#include "EngineCore/animation/animateCue.h"
#include "EngineCore/animation/basicDataAttribute.h"
#include "EngineCore/animation/dataHolder.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <csignal>
#include <sys/resource.h>

namespace {

// counts its deletions, to show that the holder owns what it is given
struct countedAttribute : floatDataAttribute {
    // Keeps a reference to the caller's counter, so the counter must outlive every such attribute;
    // the destructor bumps it each time the holder deletes one.
    countedAttribute(const std::string& n, float v, int& deletionsIn) : floatDataAttribute(n, v), deletions(deletionsIn) {}
    ~countedAttribute() override { ++deletions; }
    int& deletions;
};

// Builds a heap cue with a distinct value in every field so a read-back shows which fields were
// restored; the tests keep ownership in unique_ptr and hand the holder raw pointers.
singleValueCue* makeSingle(const std::string& name, float angle)
{
    auto* c = new singleValueCue;
    c->dataHoldObject::name = name;
    c->angle = angle;
    c->displacement = {1.f, 2.f};
    c->scale = {3.f, 4.f};
    c->localPivot = {5.f, 6.f};
    return c;
}

} // namespace

TEST(dataAttributeHolder, SameNameReplacesInPlaceAndDeletesTheOld)
{
    int deletions = 0;
    {
        dataAttributeHolder h;
        h.addAttribute(new integerDataAttribute("b", 1));
        h.addAttribute(new countedAttribute("a", 1.f, deletions));
        h.addAttribute(new stringDataAttribute("c", "text"));
        // The second "a" deletes the counted one (deletions becomes 1) and takes its slot, so
        // unsorted names keep insertion order b, a, c while sorted names come out a, b, c.
        h.addAttribute(new floatDataAttribute("a", 2.f));
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(h.getAttributeNames(false), (std::vector<std::string>{"b", "a", "c"}));
        EXPECT_EQ(h.getAttributeNames(true), (std::vector<std::string>{"a", "b", "c"}));
        auto* a = dynamic_cast<floatDataAttribute*>(h.findAttribute("a"));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->value, 2.f);
        // Lookup is case-sensitive.
        EXPECT_EQ(h.findAttribute("A"), nullptr);

        // Left in the holder so its destruction at the closing brace brings the count to 2.
        h.addAttribute(new countedAttribute("z", 0.f, deletions));
    }
    EXPECT_EQ(deletions, 2);
}

TEST(dataAttribute, TypeCodes)
{
    // Codes run from -1 for the plain attribute to -6 for the point; they are the "type" values in
    // the JSON, as the -3 and -2 entries parsed further down show.
    EXPECT_EQ(basicDataAttribute("n").getType(), -1);
    EXPECT_EQ(integerDataAttribute("n", 1).getType(), -2);
    EXPECT_EQ(floatDataAttribute("n", 1.f).getType(), -3);
    EXPECT_EQ(stringDataAttribute("n", "v").getType(), -4);
    EXPECT_EQ(doubleValueCueAttribute().getType(), -5);
    EXPECT_EQ(point2DataAttribute("n", 1.f, 2.f).getType(), -6);
}

TEST(doubleValueCueAttribute, BouncesBetweenItsBounds)
{
    // Four steps from 0 to 1 give an increment of 0.25; stepValue returns the current value and
    // then moves, so the list starts at 0 and the bound 1 comes back twice before the value turns
    // down.
    doubleValueCueAttribute a("bounce", 4, 0, 0.f, 1.f);
    EXPECT_EQ(a.getValue(), 0.f);
    const float expected[] = {0.f, 0.25f, 0.5f, 0.75f, 1.f, 1.f, 0.75f};
    for (float e : expected) EXPECT_FLOAT_EQ(a.stepValue(), e);

    // An offset of 6 places the value on the way back at 0.5, and the next step keeps going down
    // to 0.25.
    doubleValueCueAttribute late("late", 4, 6, 0.f, 1.f);
    EXPECT_FLOAT_EQ(late.getValue(), 0.5f);
    late.stepValue();
    EXPECT_FLOAT_EQ(late.getValue(), 0.25f);

    // Offset 2 starts at 0.5 going up; the step returns 0.5 and leaves 0.75.
    doubleValueCueAttribute mid("mid", 4, 2, 0.f, 1.f);
    EXPECT_FLOAT_EQ(mid.stepValue(), 0.5f);
    EXPECT_FLOAT_EQ(mid.getValue(), 0.75f);

    // setRange keeps the position and direction of a running bounce
    mid.setRange(2, 0.f, 2.f);
    // Two steps over 0 to 2 make the increment 1, so from 0.75, still rising, the value goes to
    // 1.75.
    EXPECT_FLOAT_EQ(mid.stepValue(), 0.75f);
    EXPECT_FLOAT_EQ(mid.getValue(), 1.75f);

    // a cycle of no steps holds its start value instead of dividing by zero
    doubleValueCueAttribute none("none", 0, 0, 3.f, 5.f);
    EXPECT_EQ(none.stepValue(), 3.f);
    EXPECT_EQ(none.getValue(), 3.f);
}

TEST(dataHolder, WritesAndReadsBackEveryObjectsAttributes)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("cues.json");
    std::unique_ptr<singleValueCue> a(makeSingle("arm", 30.f));
    std::unique_ptr<singleValueCue> b(makeSingle("leg", -10.f));
    dataHolder h;
    h.objects = {a.get(), b.get()};
    ASSERT_TRUE(h.writeData(path));
    // Each object attribute is stored under its object's name as prefix.
    EXPECT_NE(vxtest::readFile(path).find("\"arm.angle\""), std::string::npos);

    // Both objects are changed so the read must restore each from its own key.
    a->angle = 0.f;
    a->displacement = {0.f, 0.f};
    b->localPivot = {0.f, 0.f};
    ASSERT_TRUE(h.readData(path));
    EXPECT_EQ(a->angle, 30.f);
    EXPECT_EQ(a->displacement, glm::vec2(1.f, 2.f));
    EXPECT_EQ(b->localPivot, glm::vec2(5.f, 6.f));
}

TEST(dataHolder, AttributeFileRoundTripsEveryType)
{
    dataAttributeHolder h;
    // One attribute of each type code, with values that would expose a loss, such as quotes inside
    // the string and a non-zero cue offset.
    h.addAttribute(new basicDataAttribute("basic"));
    h.addAttribute(new integerDataAttribute("int", -7));
    h.addAttribute(new floatDataAttribute("float", 0.1f));
    h.addAttribute(new stringDataAttribute("string", "a \"quoted\" text"));
    h.addAttribute(new doubleValueCueAttribute("cue", 8, 3, -1.f, 2.5f));
    h.addAttribute(new point2DataAttribute("point", 1.5f, -2.f));

    dataAttributeHolder back;
    // The text from toJson, parsed into a fresh holder, must give the same names in the same order
    // and the same value for each type.
    ASSERT_TRUE(dataHolder::fromJson(dataHolder::toJson(h), back));
    ASSERT_EQ(back.getAttributeNames(false), h.getAttributeNames(false));
    EXPECT_EQ(back.findAttribute("basic")->getType(), -1);
    EXPECT_EQ(dynamic_cast<integerDataAttribute*>(back.findAttribute("int"))->value, -7);
    EXPECT_EQ(dynamic_cast<floatDataAttribute*>(back.findAttribute("float"))->value, 0.1f);
    EXPECT_EQ(dynamic_cast<stringDataAttribute*>(back.findAttribute("string"))->value, "a \"quoted\" text");
    auto* cue = dynamic_cast<doubleValueCueAttribute*>(back.findAttribute("cue"));
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->cycleSteps, 8);
    EXPECT_EQ(cue->startOffset, 3);
    EXPECT_EQ(cue->startValue, -1.f);
    EXPECT_EQ(cue->endValue, 2.5f);
    auto* p = dynamic_cast<point2DataAttribute*>(back.findAttribute("point"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 1.5f);
    EXPECT_EQ(p->y, -2.f);

    dataAttributeHolder empty;
    // Empty text is accepted and adds nothing, while a top-level array and cut-off text are
    // refused.
    EXPECT_TRUE(dataHolder::fromJson("", empty));
    EXPECT_TRUE(empty.getAttributes().empty());
    EXPECT_FALSE(dataHolder::fromJson("[1, 2]", empty));
    EXPECT_FALSE(dataHolder::fromJson("{\"attributes\": ", empty));
    // entries of unknown type or with a wrong value are skipped
    ASSERT_TRUE(dataHolder::fromJson("{\"attributes\": [{\"name\": \"x\", \"type\": -3, \"value\": \"no\"},"
                                     "{\"name\": \"y\", \"type\": 9}, {\"type\": -2, \"value\": 1},"
                                     "{\"name\": \"z\", \"type\": -2, \"value\": 4}]}",
                                     empty));
    // Only z survives: x has a string where float type -3 wants a number, type 9 is unknown, and
    // the third entry has no name.
    EXPECT_EQ(empty.getAttributeNames(false), std::vector<std::string>{"z"});
}

TEST(dataHolder, UnreadableOrMalformedFilesChangeNothing)
{
    vxtest::TempDir dir;
    std::unique_ptr<singleValueCue> a(makeSingle("arm", 30.f));
    dataHolder h;
    h.objects = {a.get()};
    {
        vxtest::StdoutCapture out;
        // A missing file returns false and prints the path.
        EXPECT_FALSE(h.readData(dir.file("missing.json")));
        EXPECT_TRUE(out.contains("dataHolder::writeData() - Error! Could not read from file: " + dir.file("missing.json")));
    }
    vxtest::writeFile(dir.file("bad.json"), "{\"attributes\": [");
    {
        vxtest::StdoutCapture out;
        // Truncated JSON is refused before any value is set, so angle stays 30 below.
        EXPECT_FALSE(h.readData(dir.file("bad.json")));
        EXPECT_TRUE(out.contains("Not an attribute file"));
    }
    EXPECT_EQ(a->angle, 30.f);
    // an empty file (as older versions wrote) holds no values
    vxtest::writeFile(dir.file("empty.json"), "");
    // Empty text reads as success with nothing to apply.
    EXPECT_TRUE(h.readData(dir.file("empty.json")));
    EXPECT_EQ(a->angle, 30.f);
    {
        vxtest::StdoutCapture out;
        // A folder that does not exist makes the write fail with a printed message.
        EXPECT_FALSE(h.writeData(dir.file("no/such/folder/x.json")));
        EXPECT_TRUE(out.contains("dataHolder::writeData() - Error! Could not write to file: "));
    }
}

TEST(dataHolder, StreamLoadsFileValuesAndWritesThemOnClose)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("stream.json");
    std::unique_ptr<singleValueCue> a(makeSingle("arm", 30.f));
    dataHolder h;
    h.objects = {a.get()};
    {
        vxtest::StdoutCapture out;
        h.openDataStream(path);
        EXPECT_TRUE(out.contains("dataHolder::openDataStream() - Warning! Could not read from file: " + path));
        EXPECT_TRUE(out.contains("dataHolder::openDataStream() - Reverting to default values."));
    }
    ASSERT_NE(h.getAttributeHolder(), nullptr);
    // With no file, opening warns but still builds the holder, which then holds seven attributes
    // for the single "arm" cue.
    EXPECT_EQ(h.getAttributeHolder()->getAttributes().size(), 7u);

    // edit through the holder, pull into the object, close to the file
    dynamic_cast<floatDataAttribute*>(h.getAttributeHolder()->findAttribute("arm.angle"))->value = 45.f;
    // holderToObjects pushes the edited 45 into the cue; objectsToHolder then takes the changed
    // scale back so closing writes both.
    h.updateDataStream(dataHolder::holderToObjects);
    EXPECT_EQ(a->angle, 45.f);
    a->scale = {2.f, 2.f};
    h.updateDataStream(dataHolder::objectsToHolder);
    // Closing writes the holder to the path and drops it, so getAttributeHolder is null
    // afterwards.
    ASSERT_TRUE(h.closeDataStream(path));
    EXPECT_EQ(h.getAttributeHolder(), nullptr);

    std::unique_ptr<singleValueCue> fresh(makeSingle("arm", 0.f));
    dataHolder h2;
    h2.objects = {fresh.get()};
    // A second holder opened on the saved file sets the fresh cue to the stored 45 and scale 2, 2,
    // over its own values.
    h2.openDataStream(path);
    EXPECT_EQ(fresh->angle, 45.f);
    EXPECT_EQ(fresh->scale, glm::vec2(2.f, 2.f));

    // closing without a stream leaves the file alone
    const std::string before = vxtest::readFile(path);
    dataHolder idle;
    vxtest::StdoutCapture out;
    // Without an open stream, closing returns false, prints the reason and leaves the file as it
    // was.
    EXPECT_FALSE(idle.closeDataStream(path));
    EXPECT_TRUE(out.contains("No attribute_holder defined!"));
    EXPECT_EQ(vxtest::readFile(path), before);
}

TEST(dataHolder, StreamErrorsArePrintedLines)
{
    vxtest::TempDir dir;
    vxtest::writeFile(dir.file("s.json"), "");
    std::unique_ptr<singleValueCue> a(makeSingle("arm", 30.f));
    std::unique_ptr<singleValueCue> b(makeSingle("leg", 30.f));
    dataHolder h;
    {
        vxtest::StdoutCapture out;
        // Before any open, each call prints the same error line once.
        h.updateDataStream(dataHolder::objectsToHolder);
        h.copyFromSources();
        EXPECT_EQ(out.text(), "dataHolder::updateDataStream() - Error! No attribute_holder defined!\n"
                              "dataHolder::updateDataStream() - Error! No attribute_holder defined!\n");
    }
    {
        vxtest::StdoutCapture out;
        // The file exists but there are no objects, so opening only warns.
        h.openDataStream(dir.file("s.json"));
        EXPECT_TRUE(out.contains("dataHolder::openDataStream() - Warning! No data_objects in dataHolder for streaming!"));
    }
    h.objects = {a.get(), b.get()};
    // The holder from the open call now takes the attributes of both cues; held records its size
    // for the check below.
    h.updateDataStream(dataHolder::objectsToHolder);
    const size_t held = h.getAttributeHolder()->getAttributes().size();
    vxtest::StdoutCapture out;
    // Direction 1 matches neither holderToObjects nor objectsToHolder: the one call prints the
    // error line twice and changes neither the holder's size nor the cue.
    h.updateDataStream(1);
    const std::string line = "dataHolder::updateDataStream() - Error! Invalid data direction!\n";
    EXPECT_EQ(out.text(), line + line);
    EXPECT_EQ(h.getAttributeHolder()->getAttributes().size(), held);
    EXPECT_EQ(a->angle, 30.f);
}

TEST(dataHolder, CopyFromSourcesCopiesAndPublishes)
{
    vxtest::TempDir dir;
    vxtest::writeFile(dir.file("s.json"), "");
    std::unique_ptr<singleValueCue> source(makeSingle("src", 12.f));
    std::unique_ptr<doubleValueCue> target(new doubleValueCue);
    target->dataHoldObject::name = "dst";
    // The target takes its values from this source cue.
    target->setCopySource(source.get());
    dataHolder h;
    h.objects = {target.get()};
    h.openDataStream(dir.file("s.json"));
    // copyFromSources copies the source's angle 12 into angle1 and angle2 and also writes it into
    // the open holder under "dst.angle2"; it needs the stream opened just above.
    h.copyFromSources();
    EXPECT_EQ(target->angle1, 12.f);
    EXPECT_EQ(target->angle2, 12.f);
    EXPECT_EQ(target->getAngle(), 12.f);
    EXPECT_EQ(dynamic_cast<floatDataAttribute*>(h.getAttributeHolder()->findAttribute("dst.angle2"))->value, 12.f);
}

TEST(dataHolder, HostileJsonIsRefusedWithoutHarm)
{
    for (const auto& [what, text] : vxtest::hostileJsonTexts()) {
        dataAttributeHolder holder;
        std::string error;
        // what labels each failure so a refused case can be told apart.
        EXPECT_FALSE(dataHolder::fromJson(text, holder, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST(dataHolder, RefusalsNameTheReason)
{
    // 5000 nested brackets pass the 1000-level limit; offset 45 is the zero-based position of the
    // minus sign of -2e308, which is beyond the double range and so refused rather than clamped.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(5000, '[') + std::string(5000, ']'), "JSON nested deeper than 1000 levels"},
        {R"({"attributes":[{"name":"f","type":-3,"value":-2e308}]})", "number out of range at offset 45: -2e308"},
        {"[1, 2]", "not a JSON object"},
        {R"({"attribute":[]})", "no attributes member"},
        {R"({"attributes":{}})", "attributes is not an array"},
        {R"({"attributes": )", "JSON parse error: "},
    };
    for (const auto& [text, reason] : cases) {
        dataAttributeHolder holder;
        std::string error;
        EXPECT_FALSE(dataHolder::fromJson(text, holder, &error)) << text.substr(0, 40);
        EXPECT_NE(error.find(reason), std::string::npos) << text.substr(0, 40) << ": " << error;
        // Every refusal leaves the holder empty.
        EXPECT_TRUE(holder.getAttributes().empty());
    }

    // the file reader prints the reason with the path
    vxtest::TempDir dir;
    vxtest::writeFile(dir.file("bad.json"), "[1, 2]");
    dataHolder h;
    vxtest::StdoutCapture out;
    // readData prints the path followed by the reason in parentheses.
    EXPECT_FALSE(h.readData(dir.file("bad.json")));
    EXPECT_TRUE(out.contains("Not an attribute file: " + dir.file("bad.json") + " (the text is not a JSON object)"))
        << out.text();
}

TEST(dataHolder, AttributeValuesBeyondTheFloatRangeAreClamped)
{
    dataAttributeHolder holder;
    // 1e300 fits a double but not a float, so it is accepted and clamped to FLT_MAX, unlike -2e308
    // above.
    ASSERT_TRUE(dataHolder::fromJson(R"({"attributes":[{"name":"f","type":-3,"value":1e300}]})", holder));
    auto* f = dynamic_cast<floatDataAttribute*>(holder.findAttribute("f"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->value, FLT_MAX);
}
