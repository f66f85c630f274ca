"""What an export's report of lost values excuses when its rows are compared with another
reader's. A null is excused only in a column the report names in an example, or, where a code's
examples were cut short, as one of the values its count leaves unnamed. A row count that differs
is excused only by damage to the records themselves."""

# Damage that changes which records are read: a record count that does not add up, a cut
# record or block, a chain of blocks that breaks or loops.
ROW_DAMAGE = frozenset({
    'record-count', 'partial-record', 'deletion-flag', 'block-outside', 'block-revisited',
    'block-link', 'block-records', 'block-count', 'block-unreached', 'partial-block',
})


class LostReport:
    """One table's report (a list of {code, count, examples}); use a fresh one per comparison,
    as excusing an unnamed null uses one of the values the counts leave unnamed."""

    def __init__(self, problems):
        self.codes = {problem['code'] for problem in problems}
        self.columns = {example['column'] for problem in problems
                        for example in problem['examples'] if example.get('column')}
        self.unnamed = sum(problem['count'] - len(problem['examples']) for problem in problems
                           if problem['code'] not in ROW_DAMAGE)

    def excuses_null(self, column):
        if column in self.columns:
            return True
        if self.unnamed > 0:
            self.unnamed -= 1
            return True
        return False

    def explains_row_count(self):
        return bool(self.codes & ROW_DAMAGE)

    def __str__(self):
        return str(sorted(self.codes))
