#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "scene/SceneBone.h"

namespace wakegen {
namespace {

struct JointNameCase {
  const char* Name;
  BoneKind Kind;
  std::int32_t Number;
  std::string_view Expected;
};

class JointNames : public testing::TestWithParam<JointNameCase> {};

TEST_P(JointNames, WrittenAsEnginesKeepThem) {
  const JointNameCase& c = GetParam();
  EXPECT_EQ(JointName(c.Kind, c.Number).View(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bones, JointNames,
    testing::Values(JointNameCase{"thread_bone", BoneKind::Thread, 240, "bone_240"},
                    JointNameCase{"spine_bone", BoneKind::Spine, 246, "spine_246"},
                    JointNameCase{"bone_0", BoneKind::Thread, 0, "bone_0"},
                    JointNameCase{"trailing_zero", BoneKind::Thread, 420, "bone_420"},
                    JointNameCase{"zero_inside", BoneKind::Thread, 105, "bone_10_5"},
                    JointNameCase{"zeros_inside", BoneKind::Thread, 100, "bone_10_0"},
                    JointNameCase{"zeros_at_the_end", BoneKind::Thread, 4200, "bone_420_0"},
                    JointNameCase{"spine_zero_inside", BoneKind::Spine, 2008, "spine_20_0_8"},
                    JointNameCase{"largest", BoneKind::Spine, 2147483647, "spine_2147483647"},
                    JointNameCase{"longest", BoneKind::Spine, 2000000000,
                                  "spine_20_0_0_0_0_0_0_0_0"}),
    [](const testing::TestParamInfo<JointNameCase>& param) {
      return std::string(param.param.Name);
    });

// What an engine's importer leaves alone: Godot 3 lowercases, turns anything but letters, digits
// and underscores into underscores, merges runs of underscores, and drops a zero that another
// digit follows. A name that none of this touches, and whose digits give back the bone's
// number, is kept and is unique.
TEST(JointNames, KeptByGodotsRulesAndUnique) {
  for (std::int32_t number = 0; number < 30000; ++number) {
    for (const BoneKind kind : {BoneKind::Spine, BoneKind::Thread}) {
      const JointName joint(kind, number);
      const std::string_view name = joint.View();
      const std::string_view prefix = kind == BoneKind::Spine ? "spine_" : "bone_";
      ASSERT_TRUE(name.starts_with(prefix)) << name;
      std::int64_t readBack = 0;
      for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        const bool digit = c >= '0' && c <= '9';
        ASSERT_TRUE(digit || c == '_') << name;
        ASSERT_FALSE(c == '0' && i + 1 < name.size() && name[i + 1] >= '0' && name[i + 1] <= '9')
            << name;
        ASSERT_FALSE(c == '_' && (name[i - 1] == '_' || i + 1 == name.size())) << name;
        readBack = digit ? readBack * 10 + (c - '0') : readBack;
      }
      ASSERT_EQ(readBack, number) << name;
    }
  }
}

}  // namespace
}  // namespace wakegen
