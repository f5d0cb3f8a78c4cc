/*
 * Checks that ExperimentMetadata survives a trip through the notation Writer and Reader. It covers
 * every field written in a fixed order and read back equal, defaults for absent fields, upper-case
 * UUIDs, failures that keep their messages, and the None/Some wrapper of an optional record.
 * read_metadata builds a Reader over the text and hands it to deserialize, so each test sees
 * either the record or its error.
 */
#include <gtest/gtest.h>

#include "models/experiment_metadata.h"

namespace kst {
namespace {

const Uuid kId = *Uuid::parse("123e4567-e89b-42d3-a456-4266141740ab");

notation::Result<ExperimentMetadata> read_metadata(std::string_view text) {
    notation::Reader reader(text);
    return ExperimentMetadata::deserialize(reader);
}

TEST(ExperimentMetadataText, WritesAndReadsBackEveryField) {
    // The name mixes a tab, quotes and a non-ASCII letter. The expected text escapes the tab and
    // the quotes but keeps the letter as is, and the empty description is still written.
    const ExperimentMetadata metadata{kId, "Gel\t\"7\" é", "", std::filesystem::path("/home/lab/gel 7")};
    notation::Writer writer;
    ASSERT_TRUE(metadata.serialize(writer));
    EXPECT_EQ(writer.output(),
              R"((uuid:"123e4567-e89b-42d3-a456-4266141740ab",name:"Gel\t\"7\" é",description:"",)"
              R"(workspace:Some("/home/lab/gel 7")))");
    const auto read = read_metadata(writer.output());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, metadata);
}

TEST(ExperimentMetadataText, ReadsDefaultsUpperCaseUuidsAndNoWorkspace) {
    const auto empty = read_metadata("()");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->name, "New Experiment");
    EXPECT_EQ(empty->description, "");
    EXPECT_EQ(empty->workspace, std::nullopt);
    EXPECT_NE(empty->uuid, read_metadata("()")->uuid);  // a fresh random UUID each time

    // A type name before the parentheses and an explicit None for the workspace are both accepted.
    const auto upper = read_metadata(R"(ExperimentMetadata(uuid:"123E4567-E89B-42D3-A456-4266141740AB",workspace:None))");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->uuid, kId);
    notation::Writer writer;
    ASSERT_TRUE(upper->serialize(writer));
    // When written back, the UUID appears in lower case.
    EXPECT_NE(writer.output().find("123e4567-e89b-42d3-a456-4266141740ab"), std::string::npos);
}

TEST(ExperimentMetadataText, FailuresCarryTheirMessages) {
    const auto bad_uuid = read_metadata(R"((uuid:"not-a-uuid"))");
    ASSERT_FALSE(bad_uuid);
    EXPECT_TRUE(bad_uuid.error().text().starts_with("UUID parsing failed: ")) << bad_uuid.error().text();
    EXPECT_FALSE(read_metadata(R"((name:"a",name:"b"))"));
    // A workspace must be wrapped in Some, so a bare string is rejected, as is a field given twice
    // on the line above.
    EXPECT_FALSE(read_metadata(R"((workspace:"/no/Some"))"));

    ExperimentMetadata metadata;
    // The byte 0xff cannot appear in UTF-8, so serialize returns a failed status instead of
    // writing.
    metadata.workspace = std::filesystem::path("/home/\xff");
    notation::Writer writer;
    const notation::Status written = metadata.serialize(writer);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "path contains invalid UTF-8 characters");
}

TEST(ExperimentMetadataText, AnOptionalRecordIsNoneOrSomeAroundTheRecord) {
    struct Case {
        std::string_view text;
        bool ok;
        bool present;
    };
    const Case cases[] = {{"None", true, false}, {"Some((name:\"x\"))", true, true}, {"Some ( ( ) , )", true, true},
                          {"(name:\"x\")", false, false}, {"Some((name:\"x\")", false, false}};
    for (const Case& c : cases) {
        notation::Reader reader(c.text);
        // The outer result tells whether the text parsed, and the inner optional tells whether a
        // record was present. "Some ( ( ) , )" shows that spaces and a trailing comma are
        // accepted.
        const auto read = reader.optional([&] { return ExperimentMetadata::deserialize(reader); });
        EXPECT_EQ(read.has_value(), c.ok) << c.text;
        if (read) {
            EXPECT_EQ(read->has_value(), c.present) << c.text;
        }
    }
}

}  // namespace
}  // namespace kst
