// Stand-in for the care task pictures; the drawn version replaces this file.
export function TaskIllustration({ templateId }: { templateId: string }) {
  return (
    <svg
      className="task-illustration-svg"
      data-template={templateId}
      viewBox="0 0 80 80"
      width="80"
      height="80"
      aria-hidden="true"
      focusable="false"
    />
  );
}
