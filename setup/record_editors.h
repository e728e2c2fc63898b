#pragma once
// User Limits and User Editor: lists of LIMITS.VSD and VOSTRAND.USR rows
// with a row form, marking for deletion, and a pack on leaving.
#include <string>

#include "records/limit_rule.h"
#include "records/user_account.h"
#include "setup/toolkit/terminal.h"

namespace vs::setup {

void RunLimitsEditor(toolkit::Ui& ui, const std::string& door_dir);
void RunUserEditor(toolkit::Ui& ui, const std::string& door_dir);

// The row forms ("FREQ Options", "User Record Editor") on one record.
void EditLimitRule(toolkit::Ui& ui, records::LimitRule& rule);
void EditUserAccount(toolkit::Ui& ui, records::UserAccount& account);

// Index of the first account after `after` whose name contains the text,
// letter case ignored; -1 when there is none.
int FindAccount(const std::vector<records::UserAccount>& accounts, int after, const std::string& text);

}  // namespace vs::setup
