// Pages that are built later; each shows nothing yet.
const Empty = () => <div data-pending-page="" />;

export const ProgressPage = Empty;
export const WordbankPage = Empty;
export const QuizPage = Empty;
