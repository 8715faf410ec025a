#pragma once
// Fresh ERP databases for the tests: in memory, or a file in a temporary folder when a second
// session or a login is needed.
#include "erp/schema.h"
#include "oradb/error.h"
#include "oradb/session.h"

#include "support/Programa.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace erp_test {

inline std::unique_ptr<oradb::Session> memoryErp()
{
    auto s = oradb::Session::openOwner(":memory:");
    erp::createSchema(*s);
    return s;
}

class ErpFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("erp.db");
        owner = oradb::Session::openOwner(file);
        erp::createSchema(*owner);
    }
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<oradb::Session> owner;
};

using Result = testsupport::ProgramResult;
using testsupport::runProgram;

}  // namespace erp_test
