#pragma once
// A database file with the ERP schema, "Data_Base" on its owner session and a few origins.
#include "platform/app/Application.h"
#include "support/Support.h"

#include <gtest/gtest.h>
#include <memory>

class BaseDados : public ::testing::Test {
protected:
    testsupport::TestDatabase db;
    std::unique_ptr<testsupport::SharedDatabase> shared;
    QStringList erros;

    void SetUp() override {
        testsupport::resetSeams();
        shared = std::make_unique<testsupport::SharedDatabase>(db.owner());
        platform::Application::instance().setOnException(
            [this](QObject*, const std::exception& e) { erros << platform::exceptionMessage(e); });
        const char* nomes[] = {"D'AVILA CARNES", "DAVILA", "OUTRO D'AVILA", "ZEBU", "ZEBU LTDA"};
        int id = 1;
        for (const char* n : nomes)
            db.insert("VORKA_PCP.PROCEDENCIA", {{"ID_PROCEDENCIA", id++}, {"DESCRICAO", n}});
    }
    void TearDown() override { platform::Application::instance().setOnException(nullptr); }
};
