// The CAD family: every class registers under its own name, packs and
// unpacks intact, and is thrown and caught as its own class.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DravoException.h"
#include "QK_TPacker.h"

namespace {

// Each entry pairs a class name, as it is registered, with a check that rethrows an exception
// object and confirms that the handler for exactly that CAD class catches it.
struct Leaf {
  const char* name;
  // The callback returns nothing; a miss is reported through ADD_FAILURE inside it, so callers
  // need no result check.
  std::function<void(const QK_EException&)> throwAsLeaf;  // rethrows, caught by the leaf's own handler
};

// Stringizes the class token both for the registry name and for the failure text. Only a return
// from the matching handler skips ADD_FAILURE. Any other exception type lands in the catch-all and
// is swallowed, so the failure line runs instead of the exception escaping the test. This relies
// on Throw() rethrowing with the object's own class rather than the static type of `e`.
#define LEAF(Class)                                                      \
  Leaf {                                                                 \
#Class, [](const QK_EException& e) {                                   \
      try {                                                                \
        e.Throw();                                                         \
      } catch (const CAD::Class&) {                                        \
        return;                                                            \
      } catch (...) {                                                      \
      }                                                                    \
      ADD_FAILURE() << #Class " was not caught by its own handler";        \
    } \
  }

// Built once on first call as a function-local static. Order is irrelevant because the registry
// test sorts both sides before comparing.
const std::vector<Leaf>& Leaves() {
  static const std::vector<Leaf> leaves = {LEAF(BoardCodeEmptyException),
                                           LEAF(DravoError),
                                           LEAF(DravoRuntimeException),
                                           LEAF(DesignNotOpenException),
                                           LEAF(EmptyDesignNameException),
                                           LEAF(EmptyFormatClassException),
                                           LEAF(EmptyMFGTemplateNameException),
                                           LEAF(EmptyMandatoryParameterException),
                                           LEAF(InvalidBoardCode),
                                           LEAF(InvalidBoardCodeDescription),
                                           LEAF(InvalidExpressionException),
                                           LEAF(InvalidGraindirException),
                                           LEAF(InvalidGraindirectionException),
                                           LEAF(InvalidMandatoryParameterValueExceptionHandler),
                                           LEAF(InvalidNestingTypeExceptionHandler),
                                           LEAF(InvalidNodeException),
                                           LEAF(InvalidPrintsideException),
                                           LEAF(InvalidUnitException),
                                           LEAF(InvalidXMLException),
                                           LEAF(LexicalCastExceptionHandler),
                                           LEAF(LoginFailed),
                                           LEAF(NOMFGGenerateException),
                                           LEAF(NestFailedException),
                                           LEAF(NoDesignInfoExportedException),
                                           LEAF(NoLayoutFoundError),
                                           LEAF(OneupAddException),
                                           LEAF(OneupExceedMaxException),
                                           LEAF(PositioningFailedException),
                                           LEAF(PrintItemException),
                                           LEAF(PrintItemExceptionHandler),
                                           LEAF(RotationFailedException),
                                           LEAF(SaveDesignFailed),
                                           LEAF(SetNestDataFailedException),
                                           LEAF(SetSheetSizeException),
                                           LEAF(ShrinkSheetException),
                                           LEAF(StandardNotFoundException)};
  return leaves;
}

// The names of the classes registered with the class registry that derive
// from `root`, sorted.
std::vector<std::string> RegisteredDescendants(const QK_TClass* root) {
  std::vector<std::string> found;
  for (const std::string& name : QK_TClass::RegisteredNames()) {
    const QK_TClass* classObject = QK_TClass::Find(name.c_str());
    // The root itself is left out. IsA is matched by name and may also admit indirect descendants,
    // which is why the first test checks each superclass separately.
    if (classObject != root && classObject->IsA(root->Name())) found.push_back(name);
  }
  // Sorted so that the comparison with the sorted leaf list does not depend on registry order.
  std::sort(found.begin(), found.end());
  return found;
}

TEST(DravoExceptionFamily, RegistersTheRootAndExactlyTheThirtySixLeaves) {
  const QK_TClass* root = QK_TClass::Find("DravoException");
  ASSERT_NE(root, nullptr);
  // Compares class-object addresses, so the root must point at the very class object of
  // QK_EException, not at an equal copy.
  EXPECT_EQ(root->Superclass(), &QK_EException::QK_ClassObject());

  std::vector<std::string> listed;
  for (const Leaf& leaf : Leaves()) listed.emplace_back(leaf.name);
  std::sort(listed.begin(), listed.end());
  const std::vector<std::string> registered = RegisteredDescendants(root);
  // The count is asserted on its own so that a size mismatch is reported plainly before the longer
  // list diff below.
  EXPECT_EQ(registered.size(), 36u) << "classes registered under DravoException";
  // A class registered but missing from Leaves(), or listed but not registered, makes the two
  // sorted lists differ.
  EXPECT_EQ(registered, listed) << "every registered class is tested here, and only those";
  for (const std::string& name : registered) {
    // Rules out a class that reaches the root only through another leaf.
    EXPECT_EQ(QK_TClass::Find(name.c_str())->Superclass(), root) << name << " derives from the root directly";
  }
}

TEST(DravoExceptionFamily, EveryClassPacksUnpacksAndThrowsAsItself) {
  for (const Leaf& leaf : Leaves()) {
    // Creates a default instance by registered name; the unique_ptr owns it for this iteration
    // only.
    std::unique_ptr<QK_TObject> made(QK_TClass::Find(leaf.name)->CreateObject());
    auto* exception = QK_DynamicCast<QK_EException>(made.get());
    ASSERT_NE(exception, nullptr) << leaf.name;
    exception->QK_Message() = QK_TString("fixed text");
    // The data carries the leaf's name, so a round trip that mixed up classes would show up as a
    // data mismatch.
    exception->QK_Data() = QK_TAny(QK_TString(std::string("error text of ") + leaf.name));
    exception->__PREPARE_FOR_THROW__(7, "DRAVOWrapper");

    std::unique_ptr<QK_IPackable> copy = QK_UnpackObject(QK_PackObject(*exception));
    auto* unpacked = QK_DynamicCast<QK_EException>(copy.get());
    ASSERT_NE(unpacked, nullptr) << leaf.name;
    EXPECT_STREQ(unpacked->ClassName(), leaf.name);
    EXPECT_EQ(unpacked->QK_Message(), QK_TString("fixed text"));
    EXPECT_EQ(unpacked->QK_Data(), exception->QK_Data());
    EXPECT_EQ(unpacked->QK_ExceptionFile(), QK_TString("DRAVOWrapper"));
    EXPECT_EQ(unpacked->QK_ExceptionLine(), 7u);
    // The unpacked copy, not the original, must still be catchable as its own leaf class.
    leaf.throwAsLeaf(*unpacked);
    // The same copy must also match the common base handler.
    EXPECT_THROW(unpacked->Throw(), CAD::DravoException) << leaf.name;
  }
}

// The shorter name's handler comes first, so if InvalidGraindirectionException were, or derived
// from, InvalidGraindirException, it would be caught there and fail.
TEST(DravoExceptionFamily, NearNamesAreDifferentClasses) {
  try {
    QK_THROW(CAD::InvalidGraindirectionException(
        QK_TString("GrainDirection must be Vertical, Horizontal or From Standard or Design"), QK_TAny("Diagonal")));
  } catch (const CAD::InvalidGraindirException&) {
    FAIL() << "caught by the other class";
  } catch (const CAD::InvalidGraindirectionException& e) {
    // The QK_TAny data passed to the constructor is still present on the caught object.
    EXPECT_EQ(e.QK_Data(), QK_TAny("Diagonal"));
  }
}

}  // namespace
