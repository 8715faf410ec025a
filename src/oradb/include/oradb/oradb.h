#pragma once
#include "oradb/database.h"
#include "oradb/error.h"
#include "oradb/query.h"
#include "oradb/session.h"
#include "oradb/transaction.h"
#include "oradb/variant.h"
